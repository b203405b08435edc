#include "model/output_schema.hpp"

#include <gtest/gtest.h>

#include "model/output_schema_conversion.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::model {
namespace {

namespace json = platform::json;

json::Value parse(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

std::string schema_failure(const json::Value& schema) {
  auto result = validate_output_schema(schema);
  if (result) return "";
  const auto* e = result.error().get_if<ModelError::InvalidArgument>();
  EXPECT_NE(e, nullptr);
  EXPECT_EQ(e->argument, "schema");
  return e ? e->reason : "";
}

// A top-level object schema with the given properties text.
json::Value with_properties(const std::string& properties) {
  return parse(R"({"type":"object","properties":)" + properties + "}");
}

std::string leaves(int n, bool optional) {
  std::string out = "{";
  for (int i = 0; i < n; ++i) {
    out += (i ? "," : "") + std::string("\"f") + std::to_string(i) + "\":";
    out += optional ? R"({"anyOf":[{"type":"string"},{"type":"null"}]})" : R"({"type":"string"})";
  }
  return out + "}";
}

TEST(OutputSchema, NormalizesMissingMembersAndOptionalOrder) {
  auto normal = validate_output_schema(with_properties(R"({"a":{"type":"string"}})"));
  ASSERT_TRUE(normal);
  EXPECT_EQ(json::write(*normal),
            R"({"type":"object","properties":{"a":{"type":"string"}},"additionalProperties":false,"required":["a"]})");

  auto optional = validate_output_schema(
      with_properties(R"({"a":{"description":"d","anyOf":[{"type":"null"},{"type":"integer"}]}})"));
  ASSERT_TRUE(optional);
  EXPECT_EQ(json::write(*optional->get("properties")),
            R"({"a":{"description":"d","anyOf":[{"type":"integer"},{"type":"null"}]}})");
}

TEST(OutputSchema, Refusals) {
  const std::string desc300(300, 'd');
  std::string enum50 = "[";
  for (int i = 0; i < 50; ++i) enum50 += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
  const std::string enum51 = enum50 + ",\"x\"]";
  enum50 += "]";
  struct Case {
    std::string properties;
    std::string reason;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {R"({"a":{"type":"object","properties":{"b":{"type":"object","properties":{"c":{"type":"string"}}}}}})", ""},
      {R"({"a":{"type":"object","properties":{"b":{"type":"object","properties":{"c":{"type":"object",)"
       R"("properties":{"d":{"type":"string"}}}}}}}})",
       "field /a/b/c/d is nested too deep (3 levels at most)"},
      {R"({"a":{"type":"array","items":{"type":"object","properties":{"c":{"type":"array","items":{"type":"string"}}}}}})",
       "field /a/*/c/* is nested too deep (3 levels at most)"},
      {R"({"a":{"type":"string","title":"t"}})", R"(field /a: "title" is not supported)"},
      {R"({"a":{"type":"string","format":"email"}})", R"(field /a: "format" is not supported)"},
      {R"({"a":{"anyOf":[{"type":"null"},{"type":"null"}]}})",
       R"(field /a: anyOf is only for an optional value, [type, {"type": "null"}])"},
      {R"({"a":{"anyOf":[{"type":"string"},{"type":"integer"}]}})",
       R"(field /a: anyOf is only for an optional value, [type, {"type": "null"}])"},
      {R"({"a":{"anyOf":[{"type":"string"},{"type":"null"}],"title":"x"}})",
       R"(field /a: anyOf stands alone, as [type, {"type": "null"}])"},
      {R"({"a":{"anyOf":["string",{"type":"null"}]}})", "field /a must be a schema object"},
      {R"({"a":{"type":["string","null"]}})",
       R"(field /a: write an optional value as anyOf [type, {"type": "null"}], not a type list)"},
      {R"({"a":{}})", "field /a needs a type"},
      {R"({"a":{"type":"date"}})",
       R"(field /a: type "date" is not one of string, number, integer, boolean, object, array, null)"},
      {R"({"a":{"type":"string","description":")" + desc300 + R"("}})", ""},
      {R"({"a":{"type":"string","description":")" + desc300 + R"(x"}})",
       "field /a: a description is text of 300 characters at most"},
      {R"({"a":{"type":"string","description":5}})", "field /a: a description is text of 300 characters at most"},
      {R"({"a":{"type":"string","enum":)" + enum50 + "}}", ""},
      {R"({"a":{"type":"string","enum":)" + enum51 + "}}", "field /a: enum has more than 50 choices"},
      {R"({"a":{"type":"string","enum":[]}})", "field /a: enum is a list of text choices on a string"},
      {R"({"a":{"type":"integer","enum":["1"]}})", "field /a: enum is a list of text choices on a string"},
      {R"({"a":{"type":"string","items":{"type":"string"}}})", "field /a: items belongs on an array"},
      {R"({"a":{"type":"string","properties":{}}})", "field /a: properties belong on an object"},
      {R"({"a":{"type":"array"}})", "field /a: an array needs one items schema"},
      {R"({"a":{"type":"object","properties":{"b":{"type":"string"}},"additionalProperties":true}})",
       "field /a: additionalProperties must be false"},
      {R"({"a":{"type":"object","properties":{}}})", "field /a needs at least one property"},
      {R"({"Company":{"type":"string"}})",
       R"("Company" is not a valid field name: lowercase letters, digits and _, starting with a letter, 40 at most)"},
      {R"({"1st":{"type":"string"}})",
       R"("1st" is not a valid field name: lowercase letters, digits and _, starting with a letter, 40 at most)"},
      {R"({")" + std::string(40, 'a') + R"(":{"type":"string"}})", ""},
      {R"({")" + std::string(41, 'a') + R"(":{"type":"string"}})",
       "\"" + std::string(41, 'a') +
           R"(" is not a valid field name: lowercase letters, digits and _, starting with a letter, 40 at most)"},
      {leaves(30, false), ""},
      {leaves(31, false), "the schema has more than 30 values"},
      {leaves(16, true), ""},
      {leaves(17, true), "the schema has more than 16 optional (nullable) values"},
  };
  for (const auto& c : cases) EXPECT_EQ(schema_failure(with_properties(c.properties)), c.reason) << c.properties;

  EXPECT_EQ(schema_failure(parse(R"({"type":"object","properties":{"a":{"type":"string"},"b":{"type":"string"}},)"
                                 R"("required":["a","a"]})")),
            "the schema: required must list every property once; make an optional one nullable");
  EXPECT_EQ(schema_failure(parse(R"({"type":"object","properties":{"a":{"type":"string"}},"required":"a"})")),
            "the schema: required is a list of names");
  EXPECT_EQ(schema_failure(parse("[]")), R"(the schema must be an object ("type": "object"))");
}

TEST(OutputSchema, SizeLimitIsOnCompactText) {
  // The size test comes before every other, so an over-long description shows it.
  auto sized = [](std::size_t total) {
    json::Object o{{"type", "object"}, {"description", ""}};
    const std::size_t frame = json::write(json::Value(o)).size();
    o.set("description", std::string(total - frame, 'x'));
    return json::Value(std::move(o));
  };
  EXPECT_EQ(json::write(sized(8'192)).size(), 8'192u);
  EXPECT_NE(schema_failure(sized(8'192)), "the schema is larger than 8 KiB");
  EXPECT_EQ(schema_failure(sized(8'193)), "the schema is larger than 8 KiB");
}

TEST(OutputAnswer, TestsAnswersAgainstTheSchema) {
  auto schema = validate_output_schema(
      with_properties(R"({"a":{"type":"integer"},"o":{"anyOf":[{"type":"string","enum":["x","y"]},{"type":"null"}]},)"
                      R"("l":{"type":"array","items":{"type":"boolean"}}})"));
  ASSERT_TRUE(schema);
  struct Case {
    std::string answer;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {R"({"a":1.0,"o":null,"l":[]})", ""},
      {R"({"a":-3,"o":"y","l":[true,false]})", ""},
      {R"({"a":1.5,"o":null,"l":[]})", "answer field /a should be a whole number"},
      {R"({"a":1,"l":[]})", "the answer is missing field /o"},
      {R"({"a":1,"o":"z","l":[]})", "answer field /o is not one of its choices"},
      {R"({"a":1,"o":null,"l":[1]})", "answer field /l/* should be true or false"},
      {R"({"a":1,"o":null,"l":[],"x":1})", "the answer has an extra field /x"},
      {"[]", "the answer should be an object"},
  };
  for (const auto& c : cases) {
    auto result = validate_output_answer(*schema, parse(c.answer));
    if (c.reason.empty()) {
      EXPECT_TRUE(result) << c.answer;
    } else {
      ASSERT_FALSE(result) << c.answer;
      EXPECT_EQ(result.error(), (ModelError::InvalidArgument{"answer", c.reason})) << c.answer;
    }
  }
  EXPECT_EQ(validate_output_answer(parse("{}"), parse("1")),
            std::unexpected(ModelError(ModelError::InvalidArgument{"answer", "the schema is not v1"})));
}

TEST(OutputFields, BuildAndReadFieldLists) {
  auto built = validate_output_schema_fields({{"name", true, SchemaType::String}, {"age", false, SchemaType::Integer}});
  ASSERT_TRUE(built);
  EXPECT_EQ(json::write(*built),
            R"({"type":"object","properties":{"name":{"type":"string"},"age":{"anyOf":[{"type":"integer"},)"
            R"({"type":"null"}]}},"required":["name","age"],"additionalProperties":false})");
  const auto& props = built->get("properties")->as_object();
  EXPECT_EQ(output_fields_of_schema(props, {"name", "age"}),
            (std::vector<OutputField>{{"name", true, SchemaType::String}, {"age", false, SchemaType::Integer}}));
  EXPECT_EQ(output_fields_of_schema(props, {"name", "missing"}), std::nullopt);
  EXPECT_EQ(output_field_kinds(&props, {"missing", "age"}),
            (std::vector<std::pair<std::string, SchemaType>>{{"age", SchemaType::Integer}}));
  EXPECT_TRUE(output_field_kinds(nullptr, {"age"}).empty());

  auto reason = [](const std::vector<OutputField>& fields) {
    auto r = validate_output_schema_fields(fields);
    return r ? std::string() : r.error().get_if<ModelError::InvalidArgument>()->reason;
  };
  EXPECT_EQ(reason({}), "add at least one field");
  EXPECT_EQ(reason({{"a", true, SchemaType::String}, {"a", true, SchemaType::Number}}), "field a is listed twice");
  EXPECT_EQ(reason({{"a", true, SchemaType::Array}}),
            "field a: pick text, number, whole number or true/false; write nested fields as JSON");

  // A nested object lists as kind object, which the field editor cannot rebuild.
  auto nested =
      validate_output_schema(with_properties(R"({"o":{"type":"object","properties":{"x":{"type":"string"}}}})"));
  ASSERT_TRUE(nested);
  auto fields = output_fields_of_schema(nested->get("properties")->as_object(), {"o"});
  ASSERT_TRUE(fields);
  EXPECT_EQ((*fields)[0].kind, SchemaType::Object);
  EXPECT_FALSE(validate_output_schema_fields(*fields));
}

bool no_schema(const ModelResult<std::optional<json::Value>>& r) { return r && !*r; }

std::string conversion_failure(std::string_view inputs) {
  auto r = output_schema_from_json_schema(parse(inputs));
  if (r) return "";
  return r.error().get_if<ModelError::InvalidArgument>()->reason;
}

TEST(OutputSchemaConversion, GeneralJsonSchemaIsBroughtIntoTheSubset) {
  auto converted = output_schema_from_json_schema(parse(R"({"schema":{
      "type":"object","title":"T","$defs":{"B":{"type":"integer","minimum":0}},
      "properties":{"a":{"type":["string","null"],"description":"d"},"b":{"$ref":"#/$defs/B"}},
      "required":["b"]}})"));
  ASSERT_TRUE(converted) << converted.error().message();
  ASSERT_TRUE(*converted);
  EXPECT_EQ(json::write(**converted),
            R"({"type":"object","properties":{"a":{"anyOf":[{"type":"string"},{"type":"null"}],"description":"d"},)"
            R"("b":{"type":"integer"}},"required":["a","b"],"additionalProperties":false})");
}

TEST(OutputSchemaConversion, ReadingAndFailures) {
  EXPECT_TRUE(no_schema(output_schema_from_json_schema(parse(R"({"schema":"   "})"))));
  EXPECT_TRUE(no_schema(output_schema_from_json_schema(parse(R"({"other":1})"))));
  EXPECT_TRUE(no_schema(output_schema_from_json_schema(parse("[1]"))));
  EXPECT_EQ(conversion_failure(R"({"schema":5})"), "the schema must be a JSON object");
  EXPECT_EQ(conversion_failure(R"({"schema":"{oops"})"), "the schema is not valid JSON");
  EXPECT_EQ(conversion_failure(R"({"schema":"5"})"),
            R"(this column's saved schema cannot run (the schema must be an object ("type": "object")); edit this )"
            R"(column's fields)");
  EXPECT_EQ(
      conversion_failure(R"({"schema":{"type":"object","$defs":{"A":{"$ref":"#/$defs/B"},"B":{"$ref":"#/$defs/A"}},)"
                         R"("properties":{"a":{"$ref":"#/$defs/A"}}}})"),
      R"(this column's saved schema cannot run ("#/$defs/A" refers to itself); edit this column's fields)");
  EXPECT_EQ(conversion_failure(R"({"schema":{"type":"object","properties":{"a":{"$ref":"#/definitions/X"}}}})"),
            R"(this column's saved schema cannot run ("#/definitions/X" is not defined in the schema); edit this )"
            R"(column's fields)");
  // Text given as a JSON text is parsed; an enum without type becomes a string.
  auto from_text = output_schema_from_json_schema(
      parse(R"({"schema":"{\"type\":\"object\",\"properties\":{\"c\":{\"enum\":[\"x\"]}},\"required\":[\"c\"]}"})"));
  ASSERT_TRUE(from_text && *from_text);
  EXPECT_EQ(json::write(*(*from_text)->get("properties")), R"({"c":{"enum":["x"],"type":"string"}})");
}

TEST(OutputSchemaConversion, OnlyLiteralInputsCarryASchema) {
  InputMap inputs;
  inputs.emplace("schema", InputBinding{InputBinding::Field{"schema_field"}});
  EXPECT_TRUE(no_schema(output_schema_from_inputs(inputs)));
  inputs.insert_or_assign(
      "schema", InputBinding{InputBinding::Value{parse(R"({"type":"object","properties":{"a":{"type":"string"}}})")}});
  auto schema = output_schema_from_inputs(inputs);
  ASSERT_TRUE(schema && *schema);
  EXPECT_TRUE(no_schema(output_schema_from_inputs(inputs, "other")));
}

}  // namespace
}  // namespace korvell::model
