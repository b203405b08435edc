// Every refusal of a declaration names one place and one sentence; with
// several faults, the first in the order of the load passes wins.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "connectors/declaration/loader.hpp"
#include "declaration_fixture.hpp"

namespace korvell::connectors {
namespace {

using testing::kFieldsDeclaration;
using testing::kInstanceDeclaration;
using testing::kKeyedDeclaration;
using testing::patched;

struct ProblemCase {
  std::string_view name;
  std::string_view base;
  std::vector<std::pair<std::string, std::string>> patches;
  std::string pointer;
  std::string message;
};

constexpr std::string_view kTopFields =
    "one of `$schema`, `format`, `provider`, `version`, `tier`, `base_url`, `auth`, `resend`, `note`, `draft`, "
    "`outputs`, `miss`, `errors`, `pages`, `methods`, `tombstones`, `headers`, `test`";

const ProblemCase kCases[] = {
    // The file head.
    {"unknown top-level key", kKeyedDeclaration, {{"/title", "\"x\""}}, "/",
     "unknown field `title`, expected " + std::string(kTopFields)},
    {"missing resend", kKeyedDeclaration, {{"/resend", "REMOVE"}}, "/", "missing field `resend`"},
    {"missing tier before resend", kKeyedDeclaration, {{"/resend", "REMOVE"}, {"/tier", "REMOVE"}}, "/",
     "missing field `tier`"},
    {"unknown tier", kKeyedDeclaration, {{"/tier", "\"gold\""}}, "/",
     "unknown variant `gold`, expected one of `community`, `vendor_verified`, `official`"},
    {"unknown resend", kKeyedDeclaration, {{"/resend", "\"always\""}}, "/",
     "unknown variant `always`, expected `never` or `until_received`"},
    {"version as text", kKeyedDeclaration, {{"/version", "\"1\""}}, "/", "invalid type: string \"1\", expected u32"},
    {"version beyond 32 bits", kKeyedDeclaration, {{"/version", "4294967296"}}, "/", "invalid number"},
    {"draft as text", kKeyedDeclaration, {{"/draft", "\"x\""}}, "/",
     "invalid type: string \"x\", expected a sequence"},
    {"tier as map of two", kKeyedDeclaration, {{"/tier", R"({"official": null, "community": null})"}}, "/",
     "invalid value: map, expected map with a single key"},
    {"version 0", kKeyedDeclaration, {{"/version", "0"}}, "/version", "starts at 1"},
    {"format 1", kKeyedDeclaration, {{"/format", "1"}}, "/format", "a file that declares its catalog is format 2"},
    {"format as text", kKeyedDeclaration, {{"/format", "\"2\""}}, "/format", "a file that declares its catalog is format 2"},
    {"format 2.0", kKeyedDeclaration, {{"/format", "2.0"}}, "/format", "a file that declares its catalog is format 2"},
    {"format 2e0", kKeyedDeclaration, {{"/format", "2e0"}}, "/format", "a file that declares its catalog is format 2"},
    {"no format", kKeyedDeclaration, {{"/format", "REMOVE"}}, "/format", "a file that declares its catalog is format 2"},
    {"provider id with a capital", kKeyedDeclaration, {{"/provider", "\"Acme\""}}, "/provider",
     "lowercase letters, digits and `_`, starting with a letter"},
    {"provider id from a digit", kKeyedDeclaration, {{"/provider", "\"1acme\""}}, "/provider",
     "lowercase letters, digits and `_`, starting with a letter"},
    {"missing catalog name", kKeyedDeclaration, {{"/name", "REMOVE"}}, "/", "missing field `name`"},
    {"time-out 0", kKeyedDeclaration, {{"/timeout_ms", "0"}}, "/timeout_ms", "from 1 to 300000"},
    {"time-out above the bound", kKeyedDeclaration, {{"/timeout_ms", "300001"}}, "/timeout_ms", "from 1 to 300000"},
    {"rate limit of nothing", kKeyedDeclaration, {{"/rate_limit", R"({"requests_per_minute": 0, "window_ms": 0})"}},
     "/rate_limit/requests_per_minute", "from 1"},
    {"rate limit window 0", kKeyedDeclaration, {{"/rate_limit", R"({"window_ms": 0})"}}, "/rate_limit/window_ms", "from 1"},
    {"plain http origin", kKeyedDeclaration, {{"/base_url", "\"http://api.acme.test\""}}, "/base_url",
     "an https:// origin with no path, query or credentials"},
    {"origin with a trailing slash", kKeyedDeclaration, {{"/base_url", "\"https://api.acme.test/\""}}, "/base_url",
     "an https:// origin with no path, query or credentials"},
    {"scheme alone", kKeyedDeclaration, {{"/base_url", "\"https://\""}}, "/base_url",
     "an https:// origin with no path, query or credentials"},
    {"origin with user information", kKeyedDeclaration, {{"/base_url", "\"https://me@api.acme.test\""}}, "/base_url",
     "an https:// origin with no path, query or credentials"},
    {"no origin", kKeyedDeclaration, {{"/base_url", "REMOVE"}}, "/base_url",
     "an https:// origin with no path, query or credentials"},
    {"a test on a keyed provider", kKeyedDeclaration, {{"/test", "5"}}, "/test", "only a fields connection names a test"},
    {"five extra headers", kKeyedDeclaration,
     {{"/headers", R"({"a": "1", "b": "2", "c": "3", "d": "4", "e": "5"})"}}, "/headers", "at most 4"},
    {"extra header the request sends", kKeyedDeclaration, {{"/headers", R"({"Content-Type": "text/plain"})"}},
     "/headers/Content-Type", "a header the request does not already send"},
    {"extra header that is the key's", kKeyedDeclaration, {{"/headers", R"({"x-key": "1"})"}}, "/headers/x-key",
     "a header the request does not already send"},
    {"forwarded header", kKeyedDeclaration, {{"/headers", R"({"X-Forwarded-For": "1"})"}}, "/headers/X-Forwarded-For",
     "a header the request does not already send"},
    {"extra header twice by case", kKeyedDeclaration, {{"/headers", R"({"X-Trace": "1", "x-trace": "2"})"}},
     "/headers/x-trace", "a header the request does not already send"},
    {"extra header value with a tab", kKeyedDeclaration, {{"/headers", R"({"X-Trace": "a\tb"})"}}, "/headers/X-Trace",
     "a value with no control characters"},
    {"blank extra header value", kKeyedDeclaration, {{"/headers", R"({"X-Trace": "  "})"}}, "/headers/X-Trace",
     "a value with no control characters"},

    // Credentials and placements.
    {"keyed provider with a connection", kKeyedDeclaration,
     {{"/connection", R"([{"name": "x", "label": "X", "kind": "text", "help": "x"}])"}}, "/connection",
     "only an instance URL credential declares a connection"},
    {"auth header without prefix", kKeyedDeclaration, {{"/auth", R"({"header": {"name": "X-Key"}})"}}, "/auth",
     "missing field `prefix`"},
    {"auth of an unknown form", kKeyedDeclaration, {{"/auth", R"({"cookie": {"name": "k"}})"}}, "/auth",
     "unknown variant `cookie`, expected one of `header`, `query`, `fields`"},
    {"fields auth on a keyed provider", kKeyedDeclaration,
     {{"/auth", R"({"fields": [{"in": "query", "field": "k", "name": "k"}]})"}}, "/auth",
     "`fields` auth goes with a `fields` credential, and only with it"},
    {"five connection fields", kFieldsDeclaration,
     {{"/connection/-", R"({"name": "c", "label": "C", "kind": "text", "help": "x"})"},
      {"/connection/-", R"({"name": "d", "label": "D", "kind": "text", "help": "x"})"},
      {"/connection/-", R"({"name": "E e", "label": "E", "kind": "text", "help": "x"})"}},
     "/connection", "at most 4 fields"},
    {"field name with a capital", kFieldsDeclaration, {{"/connection/0/name", "\"Api\""}}, "/connection/0/name",
     "lowercase letters, digits and `_`, starting with a letter, at most 32"},
    {"blank field label", kFieldsDeclaration, {{"/connection/1/label", "\" \""}}, "/connection/1",
     "a field has a name and a label"},
    {"field declared twice", kFieldsDeclaration, {{"/connection/1/name", "\"api_key\""}}, "/connection/1/name",
     "`api_key` is declared twice"},
    {"URL under a fields credential", kFieldsDeclaration, {{"/connection/1/kind", R"({"url": []})"}},
     "/connection/1/kind", "a fields credential holds text and secrets; a URL is an instance credential"},
    {"fields credential without a secret", kFieldsDeclaration, {{"/connection/0/kind", "\"text\""}}, "/connection",
     "a fields credential holds at least one secret"},
    {"header auth on a fields credential", kFieldsDeclaration,
     {{"/auth", R"({"header": {"name": "X-Key", "prefix": ""}})"}}, "/auth",
     "`fields` auth goes with a `fields` credential, and only with it"},
    {"no placement", kFieldsDeclaration, {{"/auth", R"({"fields": []})"}}, "/auth/fields",
     "says where each connection field goes"},
    {"placement on a reserved header", kFieldsDeclaration,
     {{"/auth/fields/0", R"({"in": "header", "field": "api_key", "name": "Content-Type"})"}}, "/auth/fields/0/name",
     "not a name this place accepts"},
    {"placement prefix with a tab", kFieldsDeclaration,
     {{"/auth/fields/0", R"({"in": "header", "field": "api_key", "name": "X-Key", "prefix": "a\tb"})"}},
     "/auth/fields/0/name", "not a name this place accepts"},
    {"two placements write one member", kFieldsDeclaration, {{"/auth/fields/1/name", "\"api_key\""}}, "/auth/fields/1",
     "two placements write body `api_key`"},
    {"Basic beside an Authorization header", kFieldsDeclaration,
     {{"/auth/fields", R"([{"in": "header", "field": "api_key", "name": "Authorization"},
                          {"in": "basic", "username": "email", "password": "api_key"}])"}},
     "/auth/fields/1", "two placements write header `authorization`"},
    {"placement of an undeclared field", kFieldsDeclaration, {{"/auth/fields/1/field", "\"nope\""}}, "/auth/fields/1",
     "`nope` is not a connection field"},
    {"field placed twice", kFieldsDeclaration,
     {{"/auth/fields/1", R"({"in": "query", "field": "api_key", "name": "k"})"}}, "/auth/fields/1",
     "`api_key` is placed twice"},
    {"secret in the path", kFieldsDeclaration,
     {{"/auth/fields/0", R"({"in": "path", "field": "api_key", "name": "key"})"}}, "/auth/fields/0",
     "a secret never goes in a URL path"},
    {"field never sent", kFieldsDeclaration, {{"/auth/fields/1", "REMOVE"}}, "/connection/1", "`email` is never sent"},
    {"placement without in", kFieldsDeclaration, {{"/auth/fields/0", R"({"field": "api_key", "name": "k"})"}}, "/auth",
     "missing field `in`"},
    {"fields credential without a test", kFieldsDeclaration, {{"/test", "REMOVE"}}, "/test",
     "a fields connection names its connection test"},
    {"test path with a query", kFieldsDeclaration, {{"/test/path", "\"/check?x=1\""}}, "/test/path",
     "a path starts with `/` and has no query or fragment"},
    {"GET test with body placements", kFieldsDeclaration, {{"/test/verb", "\"GET\""}}, "/test",
     "a connection field in the body needs POST, PUT or PATCH"},
    {"test path placeholder nothing fills", kFieldsDeclaration, {{"/test/path", "\"/check/{account}\""}}, "/test/path",
     "nothing fills {account}"},
    {"input where a connection field goes", kFieldsDeclaration, {{"/methods/0/inputs/0/key", "\"email\""}},
     "/methods/0/inputs", "`email` is also where a connection field goes"},
    {"wire field where a connection field goes", kFieldsDeclaration,
     {{"/methods/0/fields", R"([{"input": "domain", "wire": "email", "in": "body", "kind": "text"}])"}},
     "/methods/0/fields", "`email` is also where a connection field goes"},
    {"GET method with body placements", kFieldsDeclaration, {{"/methods/0/verb", "\"GET\""}}, "/methods/0/verb",
     "a connection field in the body needs POST, PUT or PATCH"},
    {"instance credential without a token", kInstanceDeclaration, {{"/connection/1", "REMOVE"}}, "/connection",
     "`instance_url_token` needs a required `api_token` field of kind secret"},
    {"instance URL as text", kInstanceDeclaration, {{"/connection/0/kind", "\"text\""}}, "/connection",
     "`instance_url_token` needs a required `instance_url` field of kind url"},
    {"key and secret without a client id", kInstanceDeclaration, {{"/credential", "\"instance_url_key_secret\""}},
     "/connection", "`instance_url_key_secret` needs a required `client_id` field"},
    {"instance provider with an origin", kInstanceDeclaration, {{"/base_url", "\"https://x.test\""}}, "/base_url",
     "an instance URL vendor reads its origin from the connection"},
    {"unknown credential", kInstanceDeclaration, {{"/credential", "\"oauth\""}}, "/",
     "unknown variant `oauth`, expected one of `api_key`, `instance_url_token`, `instance_url_key_secret`, `fields`"},

    // Results.
    {"result without rules", kKeyedDeclaration, {{"/results/person/rules", "[]"}}, "/results/person/rules",
     "at least one rule"},
    {"results checked in name order", kKeyedDeclaration,
     {{"/results/b", R"({"capability": "record", "rules": [], "source": "x"})"},
      {"/results/a", R"({"capability": "record", "rules": [], "source": "x"})"}},
     "/results/a/rules", "at least one rule"},
    {"result field pointer", kKeyedDeclaration, {{"/results/person/fields/0/from", "\"name\""}},
     "/results/person/fields/0/from", "a JSON pointer starts with `/`"},
    {"rule pointer", kKeyedDeclaration, {{"/results/person/rules/0/at", "\"\""}}, "/results/person/rules/0/at",
     "a JSON pointer starts with `/`"},
    {"settled status 299", kKeyedDeclaration, {{"/results/person/settled", R"([{"status": 299, "class": "not_found"}])"}},
     "/results/person/settled/0/status", "a 3xx, 4xx or 5xx status"},
    {"settled status 600", kKeyedDeclaration, {{"/results/person/settled", R"([{"status": 600, "class": "not_found"}])"}},
     "/results/person/settled/0/status", "a 3xx, 4xx or 5xx status"},
    {"settled code pointer", kKeyedDeclaration,
     {{"/results/person/settled",
       R"([{"status": 422, "code": {"at": "errors", "equals": "taken"}, "class": "already_exists"}])"}},
     "/results/person/settled/0/code/at", "a JSON pointer starts with `/`"},
    {"result without source", kKeyedDeclaration, {{"/results/person/source", "REMOVE"}}, "/results/person",
     "missing field `source`"},
    {"result name with a slash", kKeyedDeclaration,
     {{"/results/a~b", R"({"capability": "record", "rules": [], "source": "x"})"}}, "/results/a~b/rules",
     "at least one rule"},
    {"equals with a number", kKeyedDeclaration, {{"/results/person/rules/0/test", R"({"equals": 404})"}},
     "/results/person", "invalid type: number, expected a string"},
    {"method names no result", kKeyedDeclaration, {{"/methods/0/result", "\"Person\""}}, "/methods/0/result",
     "`Person` is not a key of results"},

    // Methods.
    {"method without id", kKeyedDeclaration, {{"/methods/1/id", "REMOVE"}}, "/methods/1", "missing field `id`"},
    {"method id twice", kKeyedDeclaration, {{"/methods/2/id", "\"lookup\""}, {"/methods/2/verb", "\"get\""}},
     "/methods/2/id", "`lookup` is declared twice"},
    {"misspelt label", kKeyedDeclaration, {{"/methods/2/lable", "\"x\""}, {"/methods/2/label", "REMOVE"}}, "/methods/2",
     "missing field `label`"},
    {"key of neither group", kKeyedDeclaration, {{"/methods/2/comment", "\"x\""}}, "/methods/2",
     "unknown field `comment`, expected one of `id`, `unmet`, `within`, `note`, `fields`, `outputs`"},
    {"verb in lower case", kKeyedDeclaration, {{"/methods/2/verb", "\"get\""}}, "/methods/2",
     "unknown variant `get`, expected one of `GET`, `POST`, `PUT`, `PATCH`, `DELETE`"},
    {"inputs of null", kKeyedDeclaration, {{"/methods/2/inputs", "null"}}, "/methods/2",
     "invalid type: null, expected a sequence"},
    {"required as text", kKeyedDeclaration, {{"/methods/2/inputs/0/required", "\"yes\""}}, "/methods/2",
     "invalid type: string \"yes\", expected a boolean"},
    {"path without a slash", kKeyedDeclaration, {{"/methods/2/path", "\"people\""}}, "/methods/2/path",
     "a path starts with `/` and has no query or fragment"},
    {"path with a fragment", kKeyedDeclaration, {{"/methods/2/path", "\"/people#x\""}}, "/methods/2/path",
     "a path starts with `/` and has no query or fragment"},
    {"result path", kKeyedDeclaration, {{"/methods/1/result_path", "\"items\""}}, "/methods/1/result_path",
     "a JSON pointer starts with `/`"},
    {"method rate limit 0", kKeyedDeclaration, {{"/methods/2/rate_limit", R"({"requests_per_minute": 0})"}},
     "/methods/2/rate_limit/requests_per_minute", "from 1"},
    {"output path", kKeyedDeclaration, {{"/methods/2/output_paths", R"(["/a", "b"])"}}, "/methods/2/output_paths/1",
     "a JSON pointer starts with `/`"},
    {"body field in a GET", kKeyedDeclaration, {{"/methods/0/fields/1/in", "\"body\""}}, "/methods/0/fields/1",
     "a GET request has no body"},
    {"field in a header", kKeyedDeclaration, {{"/methods/0/fields/1/in", "\"header\""}}, "/methods/0/fields/1",
     "unknown variant `header`, expected one of `body`, `query`, `path`"},
    {"field without kind", kKeyedDeclaration, {{"/methods/0/fields/1/kind", "REMOVE"}}, "/methods/0/fields/1",
     "missing field `kind`"},
    {"choice without values", kKeyedDeclaration, {{"/methods/0/fields/1/kind", R"({"choice": []})"}},
     "/methods/0/fields/1/kind", "a choice needs at least one value"},
    {"fixed kind of a number", kKeyedDeclaration, {{"/methods/0/fields/1/kind", R"({"fixed": 240})"}},
     "/methods/0/fields/1/kind", "invalid type: number, expected a string"},
    {"kind of two members", kKeyedDeclaration, {{"/methods/0/fields/1/kind", R"({"fixed": "1", "flag": "1"})"}},
     "/methods/0/fields/1/kind", "invalid value: map, expected map with a single key"},
    {"path field the path does not name", kKeyedDeclaration, {{"/methods/0/fields/1/in", "\"path\""}}, "/methods/0/fields",
     "the path names no {list_id}"},
    {"placeholder nothing fills", kKeyedDeclaration, {{"/methods/0/fields/0/in", "\"query\""}}, "/methods/0/fields",
     "no path field fills {person_id}"},
    {"within without a slash", kKeyedDeclaration, {{"/methods/0/within", "\"data\""}}, "/methods/0/within",
     "a JSON pointer starts with `/`"},

    // Outputs, answer matchers and vendor errors.
    {"miss pointer", kKeyedDeclaration, {{"/miss", R"({"at": "status", "equals": "not_found"})"}}, "/miss/at",
     "a JSON pointer starts with `/`"},
    {"miss with a third key", kKeyedDeclaration, {{"/miss", R"({"at": "/s", "equals": "x", "note": "y"})"}}, "/miss",
     "unknown field `note`, expected `at` or `equals`"},
    {"vendor error 399", kKeyedDeclaration, {{"/errors", R"([{"status": 399, "class": "forbidden"}])"}},
     "/errors/0/status", "a 4xx or 5xx status"},
    {"vendor error status before class", kKeyedDeclaration, {{"/errors", R"([{"status": 600, "class": "internal"}])"}},
     "/errors/0/status", "a 4xx or 5xx status"},
    {"vendor error of the system's class", kKeyedDeclaration, {{"/errors", R"([{"status": 500, "class": "internal"}])"}},
     "/errors/0/class", "`internal` is not a vendor answer"},
    {"vendor error status 402.0", kKeyedDeclaration, {{"/errors", R"([{"status": 402.0, "class": "payment_required"}])"}},
     "/errors/0", "invalid number"},
    {"vendor error body pointer", kKeyedDeclaration,
     {{"/errors", R"([{"status": 402, "body": {"at": "code", "equals": "x"}, "class": "payment_required"}])"}},
     "/errors/0/body/at", "a JSON pointer starts with `/`"},
    {"output from nothing", kKeyedDeclaration, {{"/methods/0/outputs/0/from", "[]"}}, "/methods/0/outputs/0/from",
     "at least one pointer"},
    {"output from without a slash", kKeyedDeclaration, {{"/methods/0/outputs/0/from", R"(["", "name"])"}},
     "/methods/0/outputs/0/from/1", "a JSON pointer starts with `/`"},
    {"join pointer", kKeyedDeclaration, {{"/methods/0/outputs/0/kind", R"({"join": "name"})"}},
     "/methods/0/outputs/0/kind/join", "a JSON pointer starts with `/`"},
    {"output kind of a number", kKeyedDeclaration, {{"/methods/0/outputs/0/kind", "3"}}, "/methods/0/outputs/0/kind",
     "invalid type: number, expected string or map"},
    {"file output pointer", kKeyedDeclaration, {{"/outputs", R"([{"to": "x", "from": ["x"], "kind": "text"}])"}},
     "/outputs/0/from/0", "a JSON pointer starts with `/`"},

    // Inputs.
    {"row value with an object", kKeyedDeclaration, {{"/methods/0/inputs/1/row_value", "true"}}, "/methods/0/inputs/1",
     "an input is a value, a row_value, or an object with its depends_on"},
    {"depends_on without an object", kKeyedDeclaration, {{"/methods/2/inputs/0/depends_on", R"(["x"])"}},
     "/methods/2/inputs/0", "an input is a value, a row_value, or an object with its depends_on"},
    {"object of no object", kKeyedDeclaration, {{"/methods/0/inputs/1/object", "\"nope\""}},
     "/methods/0/inputs/1/object", "`nope` is not an object of this file"},
    {"child reported before its parent", kKeyedDeclaration,
     {{"/methods/2/inputs/0/properties_from", "\"nope\""},
      {"/methods/2/inputs/0/children", R"([{"key": "c", "type": "string", "description": "c", "object": "nope"}])"}},
     "/methods/2/inputs/0/children/0/object", "`nope` is not an object of this file"},
    {"properties from no object", kKeyedDeclaration, {{"/methods/2/inputs/0/properties_from", "\"nope\""}},
     "/methods/2/inputs/0/properties_from", "`nope` is not an object of this file"},
    {"array example that is not an array", kKeyedDeclaration,
     {{"/methods/2/inputs/0/type", "\"array\""}, {"/methods/2/inputs/0/example", "\"3\""}},
     "/methods/2/inputs/0/example", "the exact JSON text of an array"},
    {"object example that is not an object", kKeyedDeclaration,
     {{"/methods/2/inputs/0/type", "\"object\""}, {"/methods/2/inputs/0/example", "\"[]\""}},
     "/methods/2/inputs/0/example", "the exact JSON text of an object"},

    // Pages and objects.
    {"pages that nothing pages", kKeyedDeclaration, {{"/methods/1/pagination", "\"none\""}}, "/pages",
     "no catalog method paginates"},
    {"paging without pages", kKeyedDeclaration, {{"/pages", "REMOVE"}}, "/pages", "required: `list_lists` paginates"},
    {"pages without items", kKeyedDeclaration, {{"/pages/items", "[]"}}, "/pages/items", "at least one pointer"},
    {"pages item pointer", kKeyedDeclaration, {{"/pages/items", R"([""])"}}, "/pages/items/0",
     "a JSON pointer starts with `/`"},
    {"cursor paging without a cursor", kKeyedDeclaration, {{"/pages/cursor", "REMOVE"}}, "/pages/cursor",
     "required: `list_lists` pages by cursor"},
    {"empty cursor pointer", kKeyedDeclaration, {{"/pages/cursor", "\"\""}}, "/pages/cursor",
     "a JSON pointer starts with `/`"},
    {"pages items as text", kKeyedDeclaration, {{"/pages/items", "\"/items\""}}, "/pages",
     "invalid type: string \"/items\", expected a sequence"},
    {"object read by a POST", kKeyedDeclaration, {{"/objects/0/read", "\"create\""}}, "/objects/0/read",
     "`create` is not a GET method of this file"},
    {"object read by no method", kKeyedDeclaration, {{"/objects/0/read", "\"nope\""}}, "/objects/0/read",
     "`nope` is not a GET method of this file"},
    {"object page input not an input", kKeyedDeclaration, {{"/objects/0/page/input", "\"p\""}}, "/objects/0/page/input",
     "`p` is not an input of `list_lists`"},
    {"object page input not a number", kKeyedDeclaration, {{"/methods/1/fields/0/kind", "\"text\""}},
     "/objects/0/page/input", "`page` is not a query field of `list_lists` that carries a number"},
    {"object fixed input not an input", kKeyedDeclaration, {{"/objects/0/fixed", R"([{"input": "page", "value": "1"},
       {"input": "kind", "value": "x"}])"}}, "/objects/0/fixed/1/input", "`kind` is not an input of `list_lists`"},
    {"object page of no items", kKeyedDeclaration, {{"/objects/0/page/size", "0"}}, "/objects/0/page",
     "a page of at least one item, and no cursor beside it"},
    {"object page beside a cursor", kKeyedDeclaration, {{"/objects/0/cursor", R"({"input": "page", "next": "/n"})"}},
     "/objects/0/page", "a page of at least one item, and no cursor beside it"},
    {"object id pointer", kKeyedDeclaration, {{"/objects/0/id", "\"id\""}}, "/objects/0/id",
     "a JSON pointer starts with `/`"},
    {"object without label", kKeyedDeclaration, {{"/objects/0/label", "REMOVE"}}, "/objects/0", "missing field `label`"},
    {"object page size with a fraction", kKeyedDeclaration, {{"/objects/0/page/size", "15.0"}}, "/objects/0",
     "invalid number"},

    // Removed methods.
    {"tombstone of an undeclared method", kKeyedDeclaration,
     {{"/tombstones", R"([{"method": "gone", "removed_in": 1, "reason": "x"}])"}}, "/tombstones/0/method",
     "`gone`: a removed method stays in the catalog, so what names it still reads"},
    {"tombstone removed in 0", kKeyedDeclaration,
     {{"/tombstones", R"([{"method": "*", "removed_in": 0, "reason": "x"}])"}}, "/tombstones/0/removed_in",
     "a version from 1 to this file's version (2)"},
    {"tombstone from a later version", kKeyedDeclaration,
     {{"/tombstones", R"([{"method": "*", "removed_in": 3, "reason": "x"}])"}}, "/tombstones/0/removed_in",
     "a version from 1 to this file's version (2)"},
    {"tombstone without a reason", kKeyedDeclaration,
     {{"/tombstones", R"([{"method": "lookup", "removed_in": 2, "reason": " \n "}])"}}, "/tombstones/0/reason",
     "say why it was removed"},
    {"tombstone replaced by itself", kKeyedDeclaration,
     {{"/tombstones", R"([{"method": "lookup", "removed_in": 2, "reason": "x", "replacement": "lookup"}])"}},
     "/tombstones/0/replacement", "`lookup` is not another method of this catalog"},
    {"first bad tombstone reported", kKeyedDeclaration,
     {{"/tombstones", R"([{"method": "a", "removed_in": 1, "reason": "x"}, {"method": "b", "removed_in": 1, "reason": "x"}])"}},
     "/tombstones/0/method", "`a`: a removed method stays in the catalog, so what names it still reads"},
    {"tombstone that is a text", kKeyedDeclaration, {{"/tombstones", R"(["lookup"])"}}, "/tombstones/0",
     "invalid type: string \"lookup\", expected struct TombstoneFile"},
};

TEST(DeclarationProblems, EachFaultIsReportedAtItsPlace) {
  for (const ProblemCase& c : kCases) {
    SCOPED_TRACE(std::string(c.name));
    auto loaded = load_declaration(patched(c.base, c.patches));
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().pointer, c.pointer);
    EXPECT_EQ(loaded.error().message, c.message);
  }
}

TEST(DeclarationProblems, TheFixturesLoad) {
  for (std::string_view text : {kKeyedDeclaration, kFieldsDeclaration, kInstanceDeclaration}) {
    auto loaded = load_declaration(text);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().pointer << " " << loaded.error().message;
  }
}

struct AcceptedCase {
  std::string_view name;
  std::string_view base;
  std::vector<std::pair<std::string, std::string>> patches;
};

const AcceptedCase kAccepted[] = {
    {"time-out at the bound", kKeyedDeclaration, {{"/timeout_ms", "300000"}}},
    {"null optional keys", kKeyedDeclaration,
     {{"/$schema", "null"}, {"/note", "null"}, {"/miss", "null"}, {"/timeout_ms", "null"}, {"/rate_limit", "null"}}},
    {"empty rate limit", kKeyedDeclaration, {{"/rate_limit", "{}"}}},
    {"tier as a map of one word", kKeyedDeclaration, {{"/tier", R"({"official": null})"}}},
    {"origin with a port", kKeyedDeclaration, {{"/base_url", "\"https://api.acme.test:8443\""}}},
    {"tombstone of every method", kKeyedDeclaration,
     {{"/tombstones", R"([{"method": "*", "removed_in": 2, "reason": " gone ", "replacement": null}])"}}},
    {"settled statuses at the bounds", kKeyedDeclaration,
     {{"/results/person/settled", R"([{"status": 300, "class": "not_found"}, {"status": 599, "code": null, "class": "error"}])"}}},
    {"extra header that sorts first by case", kKeyedDeclaration, {{"/headers", R"({"X-Trace": " v "})"}}},
    {"vendor errors at the bounds", kKeyedDeclaration,
     {{"/errors", R"([{"status": 400, "class": "invalid_input"}, {"status": 599, "body": null, "class": "provider_error"}])"}}},
    {"output from the whole answer", kKeyedDeclaration,
     {{"/methods/0/outputs/0/from", R"([""])"}, {"/methods/0/outputs/0/kind", R"({"join": ""})"}}},
    {"path with an unclosed brace", kKeyedDeclaration, {{"/methods/2/path", "\"/people/{x\""}}},
    {"two query placements of one name", kFieldsDeclaration,
     {{"/auth/fields/1", R"({"in": "query", "field": "email", "name": "api_key"})"}}},
    {"a text field in the path", kFieldsDeclaration,
     {{"/auth/fields/1", R"({"in": "path", "field": "email", "name": "account"})"}, {"/methods/0/path", "\"/ads/{account}\""},
      {"/test/path", "\"/check/{account}\""}}},
    {"the Authorization header placed", kFieldsDeclaration,
     {{"/auth/fields/0", R"({"in": "header", "field": "api_key", "name": "AUTHORIZATION"})"}}},
    {"a repeated provider keeps the last", kKeyedDeclaration, {}},
};

TEST(DeclarationProblems, AcceptedVariantsLoad) {
  for (const AcceptedCase& c : kAccepted) {
    SCOPED_TRACE(std::string(c.name));
    auto loaded = load_declaration(patched(c.base, c.patches));
    EXPECT_TRUE(loaded.has_value()) << loaded.error().pointer << " " << loaded.error().message;
  }
}

}  // namespace
}  // namespace korvell::connectors
