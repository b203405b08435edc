// The user-facing texts of the catalogue rows: description, blank note,
// examples (a formula and the text shown as its result) and aliases (names the
// same function has elsewhere; they only lead suggestions to the row).
#include <array>
#include <string_view>

#include "formula/function_api.hpp"

namespace korvell::formula {
namespace {

constexpr std::array<std::string_view, 3> kIFAliases{"IIF", "CASE", "WHEN"};
constexpr std::array<FunctionExample, 1> kIFExamples{{{"IF(5 > 3, \"big\", \"small\")", "\"big\""}}};
constexpr std::array<std::string_view, 1> kANDAliases{"ALL"};
constexpr std::array<FunctionExample, 1> kANDExamples{{{"AND(2 > 1, \"a\" == \"a\")", "true"}}};
constexpr std::array<std::string_view, 1> kORAliases{"ANY"};
constexpr std::array<FunctionExample, 1> kORExamples{{{"OR(1 > 2, 3 > 2)", "true"}}};
constexpr std::array<FunctionExample, 1> kNOTExamples{{{"NOT(1 > 2)", "true"}}};
constexpr std::array<std::string_view, 3> kCONCATAliases{"CONCATENATE", "JOIN", "TEXTJOIN"};
constexpr std::array<FunctionExample, 1> kCONCATExamples{
    {{"CONCAT(\"Zoz\", \" \", \"Rudirudu\")", "\"Zoz Rudirudu\""}}};
constexpr std::array<std::string_view, 6> kCONTAINSAliases{"FIND", "SEARCH", "INCLUDES", "INSTR", "SUBSTRING", "LIKE"};
constexpr std::array<std::string_view, 3> kSTARTS_WITHAliases{"STARTSWITH", "BEGINS_WITH", "LEFT"};
constexpr std::array<FunctionExample, 1> kSTARTS_WITHExamples{{{"STARTS_WITH(\"VP Sales\", \"vp\")", "true"}}};
constexpr std::array<std::string_view, 2> kLOWERAliases{"LOWERCASE", "LCASE"};
constexpr std::array<std::string_view, 2> kUPPERAliases{"UPPERCASE", "UCASE"};
constexpr std::array<FunctionExample, 1> kUPPERExamples{{{"UPPER(\"us\")", "\"US\""}}};
constexpr std::array<std::string_view, 2> kTRIMAliases{"STRIP", "CLEAN"};
constexpr std::array<FunctionExample, 1> kTRIMExamples{{{"TRIM(\"  Acme  \")", "\"Acme\""}}};
constexpr std::array<std::string_view, 2> kLENAliases{"LENGTH", "CHAR_LENGTH"};
constexpr std::array<FunctionExample, 1> kLENExamples{{{"LEN(\"Acme\")", "4"}}};
constexpr std::array<std::string_view, 1> kISBLANKAliases{"EMPTY"};
constexpr std::array<FunctionExample, 1> kISBLANKExamples{{{"ISBLANK(\"\")", "true"}}};
constexpr std::array<std::string_view, 4> kCOALESCEAliases{"IFNULL", "NVL", "IFBLANK", "FIRST_NON_EMPTY"};
constexpr std::array<FunctionExample, 1> kCOALESCEExamples{{{"COALESCE(\"\", \"fallback\")", "\"fallback\""}}};
constexpr std::array<std::string_view, 3> kFIRST_NONBLANKAliases{"STACKED", "MERGE", "WATERFALL"};
constexpr std::array<FunctionExample, 1> kFIRST_NONBLANKExamples{{{"FIRST_NONBLANK(\"\", \"b\", \"c\")", "\"b\""}}};
constexpr std::array<std::string_view, 2> kEMPTY_IFAliases{"NULLIF", "BLANK_IF"};
constexpr std::array<FunctionExample, 1> kEMPTY_IFExamples{{{"EMPTY_IF(\"N/A\", \"-\", \"n/a\")", "null"}}};
constexpr std::array<std::string_view, 1> kROUNDAliases{"FIXED"};
constexpr std::array<FunctionExample, 2> kROUNDExamples{{{"ROUND(2.5)", "3"}, {"ROUND(3.14159, 2)", "3.14"}}};
constexpr std::array<std::string_view, 3> kJSON_LOOKUPAliases{"JSON_EXTRACT", "GET", "LOOKUP"};
constexpr std::array<FunctionExample, 1> kABSExamples{{{"ABS(-3)", "3"}}};
constexpr std::array<std::string_view, 1> kCEILINGAliases{"CEIL"};
constexpr std::array<FunctionExample, 1> kCEILINGExamples{{{"CEILING(2.1)", "3"}}};
constexpr std::array<FunctionExample, 1> kFLOORExamples{{{"FLOOR(2.9)", "2"}}};
constexpr std::array<std::string_view, 1> kINTAliases{"TRUNC"};
constexpr std::array<FunctionExample, 1> kINTExamples{{{"INT(-2.5)", "-3"}}};
constexpr std::array<std::string_view, 1> kMINAliases{"LEAST"};
constexpr std::array<FunctionExample, 1> kMINExamples{{{"MIN(3, 1, 2)", "1"}}};
constexpr std::array<std::string_view, 1> kMAXAliases{"GREATEST"};
constexpr std::array<FunctionExample, 1> kMAXExamples{{{"MAX(3, 1, 2)", "3"}}};
constexpr std::array<std::string_view, 1> kSUMAliases{"TOTAL"};
constexpr std::array<FunctionExample, 1> kSUMExamples{{{"SUM(1, 2, 3)", "6"}}};
constexpr std::array<std::string_view, 2> kAVERAGEAliases{"AVG", "MEAN"};
constexpr std::array<FunctionExample, 1> kAVERAGEExamples{{{"AVERAGE(1, 2, 6)", "3"}}};
constexpr std::array<std::string_view, 2> kJSON_JOINAliases{"ARRAY_JOIN", "TEXTJOIN"};
constexpr std::array<std::string_view, 2> kJSON_COUNTAliases{"ARRAY_COUNT", "ARRAY_LENGTH"};
constexpr std::array<std::string_view, 1> kMODAliases{"REMAINDER"};
constexpr std::array<FunctionExample, 2> kMODExamples{{{"MOD(7, 3)", "1"}, {"MOD(-7, 3)", "2"}}};
constexpr std::array<std::string_view, 1> kPOWERAliases{"POW"};
constexpr std::array<FunctionExample, 1> kPOWERExamples{{{"POWER(2, 10)", "1024"}}};
constexpr std::array<FunctionExample, 1> kSQRTExamples{{{"SQRT(16)", "4"}}};
constexpr std::array<std::string_view, 2> kLOGAliases{"LN", "LOG10"};
constexpr std::array<FunctionExample, 2> kLOGExamples{{{"LOG(100)", "2"}, {"LOG(8, 2)", "3"}}};
constexpr std::array<FunctionExample, 2> kROUNDUPExamples{{{"ROUNDUP(2.31, 1)", "2.4"}, {"ROUNDUP(-2.1)", "-3"}}};
constexpr std::array<FunctionExample, 2> kROUNDDOWNExamples{{{"ROUNDDOWN(2.39, 1)", "2.3"}, {"ROUNDDOWN(-2.9)", "-2"}}};
constexpr std::array<std::string_view, 2> kSWITCHAliases{"CASE", "CHOOSE"};
constexpr std::array<FunctionExample, 1> kSWITCHExamples{{{"SWITCH(\"b\", \"a\", 1, \"b\", 2, 0)", "2"}}};
constexpr std::array<std::string_view, 2> kBLANKAliases{"NULL", "EMPTY"};
constexpr std::array<std::string_view, 2> kISERRORAliases{"IFERROR", "ERROR"};
constexpr std::array<FunctionExample, 2> kISERRORExamples{
    {{"ISERROR(1 + \"a\")", "true"}, {"ISERROR(1 + 1)", "false"}}};
constexpr std::array<std::string_view, 1> kSUBSTITUTEAliases{"REPLACE"};
constexpr std::array<FunctionExample, 1> kSUBSTITUTEExamples{{{"SUBSTITUTE(\"a-b-c\", \"-\", \".\")", "\"a.b.c\""}}};
constexpr std::array<std::string_view, 2> kFINDAliases{"INDEX_OF", "POSITION"};
constexpr std::array<FunctionExample, 1> kFINDExamples{{{"FIND(\"b\", \"abc\")", "2"}}};
constexpr std::array<FunctionExample, 1> kSEARCHExamples{{{"SEARCH(\"B\", \"abc\")", "2"}}};
constexpr std::array<FunctionExample, 1> kLEFTExamples{{{"LEFT(\"Korvell\", 3)", "\"Kor\""}}};
constexpr std::array<FunctionExample, 1> kRIGHTExamples{{{"RIGHT(\"Korvell\", 4)", "\"vell\""}}};
constexpr std::array<std::string_view, 2> kMIDAliases{"SUBSTR", "SUBSTRING"};
constexpr std::array<FunctionExample, 1> kMIDExamples{{{"MID(\"Korvell\", 4, 2)", "\"ve\""}}};
constexpr std::array<std::string_view, 2> kREGEX_MATCHAliases{"REGEX", "MATCHES"};
constexpr std::array<FunctionExample, 1> kREGEX_EXTRACTExamples{
    {{"REGEX_EXTRACT(\"Order 4521\", \"[0-9]+\")", "\"4521\""}}};
constexpr std::array<FunctionExample, 1> kREGEX_REPLACEExamples{
    {{"REGEX_REPLACE(\"a1b22\", \"[0-9]+\", \"#\")", "\"a#b#\""}}};
constexpr std::array<std::string_view, 1> kTODAYAliases{"CURRENT_DATE"};
constexpr std::array<std::string_view, 1> kNOWAliases{"CURRENT_TIMESTAMP"};
constexpr std::array<std::string_view, 1> kDATEADDAliases{"DATE_ADD"};
constexpr std::array<FunctionExample, 1> kDATEADDExamples{{{"DATEADD(\"2026-01-31\", 1, \"months\")", "2026-02-28"}}};
constexpr std::array<std::string_view, 2> kDATETIME_DIFFAliases{"DATEDIFF", "DATE_DIFF"};
constexpr std::array<FunctionExample, 1> kDATETIME_DIFFExamples{
    {{"DATETIME_DIFF(\"2026-03-01\", \"2026-01-15\", \"days\")", "45"}}};
constexpr std::array<std::string_view, 1> kDATETIME_FORMATAliases{"FORMAT_DATE"};
constexpr std::array<FunctionExample, 1> kDATETIME_FORMATExamples{
    {{"DATETIME_FORMAT(\"2026-07-06\", \"friendly\")", "\"July 6, 2026\""}}};
constexpr std::array<FunctionExample, 1> kYEARExamples{{{"YEAR(\"2026-07-06\")", "2026"}}};
constexpr std::array<FunctionExample, 1> kMONTHExamples{{{"MONTH(\"2026-07-06\")", "7"}}};
constexpr std::array<FunctionExample, 1> kDAYExamples{{{"DAY(\"2026-07-06\")", "6"}}};
constexpr std::array<FunctionExample, 1> kQUARTERExamples{{{"QUARTER(\"2026-07-06\")", "3"}}};
constexpr std::array<std::string_view, 2> kWEEKAliases{"WEEKNUM", "ISOWEEKNUM"};
constexpr std::array<FunctionExample, 1> kWEEKExamples{{{"WEEK(\"2026-07-06\")", "28"}}};
constexpr std::array<std::string_view, 3> kDATETRUNCAliases{"DATE_TRUNC", "START_OF", "STARTOFMONTH"};
constexpr std::array<FunctionExample, 1> kDATETRUNCExamples{{{"DATETRUNC(\"2026-08-20\", \"quarter\")", "2026-07-01"}}};
constexpr std::array<std::string_view, 3> kPERIODAliases{"FORMAT_PERIOD", "QUARTER_LABEL", "MONTH_LABEL"};
constexpr std::array<FunctionExample, 1> kPERIODExamples{{{"PERIOD(\"2026-08-20\", \"quarter\")", "\"2026-Q3\""}}};
constexpr std::array<FunctionExample, 1> kIS_BEFOREExamples{{{"IS_BEFORE(\"2026-01-01\", \"2026-07-06\")", "true"}}};
constexpr std::array<FunctionExample, 1> kIS_AFTERExamples{{{"IS_AFTER(\"2026-01-01\", \"2026-07-06\")", "false"}}};
constexpr std::array<std::string_view, 3> kCLEAN_TEXTAliases{"NORMALIZE", "CLEAN", "SQUISH"};
constexpr std::array<FunctionExample, 1> kCLEAN_TEXTExamples{{{"CLEAN_TEXT(\"  Acme   Corp \")", "\"Acme Corp\""}}};
constexpr std::array<std::string_view, 2> kCOMPANY_NAMEAliases{"CLEAN_COMPANY", "NORMALIZE_COMPANY"};
constexpr std::array<FunctionExample, 1> kCOMPANY_NAMEExamples{{{"COMPANY_NAME(\"Acme, Inc.\")", "\"Acme\""}}};
constexpr std::array<std::string_view, 2> kPERSON_NAMEAliases{"CLEAN_NAME", "FULL_NAME"};
constexpr std::array<FunctionExample, 1> kPERSON_NAMEExamples{{{"PERSON_NAME(\"jane doe, MBA\")", "\"Jane Doe\""}}};
constexpr std::array<std::string_view, 1> kFIRST_NAMEAliases{"GIVEN_NAME"};
constexpr std::array<FunctionExample, 1> kFIRST_NAMEExamples{{{"FIRST_NAME(\"Dr. jane doe\")", "\"Jane\""}}};
constexpr std::array<std::string_view, 2> kLAST_NAMEAliases{"SURNAME", "FAMILY_NAME"};
constexpr std::array<std::string_view, 3> kDOMAINAliases{"DOMAIN_OF", "ROOT_DOMAIN", "EXTRACT_DOMAIN"};
constexpr std::array<std::string_view, 1> kLINKEDIN_URLAliases{"LINKEDIN"};
constexpr std::array<std::string_view, 2> kIS_FREE_EMAILAliases{"IS_PERSONAL_EMAIL", "FREE_EMAIL"};
constexpr std::array<std::string_view, 2> kIS_ROLE_EMAILAliases{"IS_GENERIC_EMAIL", "ROLE_EMAIL"};
constexpr std::array<std::string_view, 2> kCOUNTRYAliases{"COUNTRY_CODE", "ISO_COUNTRY"};
constexpr std::array<FunctionExample, 1> kCOUNTRYExamples{{{"COUNTRY(\"United States\")", "\"US\""}}};
constexpr std::array<std::string_view, 2> kUS_STATEAliases{"STATE_CODE", "STATE"};
constexpr std::array<FunctionExample, 1> kUS_STATEExamples{{{"US_STATE(\"california\")", "\"CA\""}}};
constexpr std::array<std::string_view, 2> kTITLE_SENIORITYAliases{"SENIORITY", "JOB_LEVEL"};
constexpr std::array<FunctionExample, 1> kTITLE_SENIORITYExamples{{{"TITLE_SENIORITY(\"SVP, Sales\")", "\"VP\""}}};
constexpr std::array<std::string_view, 2> kTITLE_DEPARTMENTAliases{"DEPARTMENT", "JOB_FUNCTION"};
constexpr std::array<FunctionExample, 1> kTITLE_DEPARTMENTExamples{
    {{"TITLE_DEPARTMENT(\"Account Executive\")", "\"Sales\""}}};

constexpr std::array<FunctionExample, 1> kCONTAINSExamples{{{"CONTAINS(\"Stanford.EDU\", \".edu\")", "true"}}};
constexpr std::array<FunctionExample, 1> kLOWERExamples{
    {{"LOWER(\"Jane.Doe@Example.com\")", "\"jane.doe@example.com\""}}};
constexpr std::array<FunctionExample, 1> kREGEX_MATCHExamples{
    {{"REGEX_MATCH(\"jane@example.com\", \"@example\\.com$\")", "true"}}};
constexpr std::array<FunctionExample, 1> kLAST_NAMEExamples{{{"LAST_NAME(\"Anna van Dijk\")", "\"van Dijk\""}}};
constexpr std::array<FunctionExample, 1> kDOMAINExamples{
    {{"DOMAIN(\"jane@mail.example.co.uk\")", "\"example.co.uk\""}}};
constexpr std::array<FunctionExample, 1> kLINKEDIN_URLExamples{
    {{"LINKEDIN_URL(\"https://uk.linkedin.com/in/Jane-Doe/?trk=x\")", "\"https://www.linkedin.com/in/jane-doe\""}}};
constexpr std::array<FunctionExample, 1> kIS_FREE_EMAILExamples{{{"IS_FREE_EMAIL(\"jane@gmail.com\")", "true"}}};
constexpr std::array<FunctionExample, 1> kIS_ROLE_EMAILExamples{{{"IS_ROLE_EMAIL(\"info@example.com\")", "true"}}};

constexpr std::string_view kRunStateDescription =
    "What an enrichment did on this row: not_run, missing_input, condition_not_met, cap_reached, found, not_found, "
    "failed, lost, rate_limited or stopped. On a failed row {A} == \"\" is true while ISBLANK({A}) is false, so "
    "RUN_STATE tells failed from not run. Desktop only in filters and charts.";
constexpr std::string_view kDomainDescription =
    "The registrable domain of a website, host or email address: https://shop.example.co.uk/cart and "
    "jane@mail.example.co.uk both give example.co.uk.";
constexpr std::string_view kLinkedinDescription =
    "A LinkedIn profile or company URL in one form: https://www.linkedin.com/in/<slug> or "
    "https://www.linkedin.com/company/<slug>, lower case, no query or trailing slash.";

const std::array<FunctionTexts, 74> kTexts{{
    {"IF", "Returns `then` when the condition is true, else `else`.",
     "A blank condition counts as false. A nonzero number counts as true.", kIFExamples, kIFAliases},
    {"AND", "True when every condition is true.", "A blank condition counts as false.", kANDExamples, kANDAliases},
    {"OR", "True when any condition is true.", "A blank condition counts as false.", kORExamples, kORAliases},
    {"NOT", "Flips true and false.", "NOT(blank) is true.", kNOTExamples, {}},
    {"CONCAT", "Joins values into one text. Numbers and booleans become their display text.",
     "A blank value adds nothing.", kCONCATExamples, kCONCATAliases},
    {"CONTAINS",
     "True when the text contains the search text, ignoring case. On a list (a multi-select), true when an item equals the search text.",
     "Blank text contains only \"\".", kCONTAINSExamples, kCONTAINSAliases},
    {"STARTS_WITH", "True when the text starts with the prefix, ignoring case.", "Blank text starts only with \"\".",
     kSTARTS_WITHExamples, kSTARTS_WITHAliases},
    {"LOWER", "The text in lower case.", "LOWER(blank) is blank.", kLOWERExamples, kLOWERAliases},
    {"UPPER", "The text in upper case.", "UPPER(blank) is blank.", kUPPERExamples, kUPPERAliases},
    {"TRIM", "The text without leading and trailing spaces.", "TRIM(blank) is blank.", kTRIMExamples, kTRIMAliases},
    {"LEN", "The number of characters in the text.", "LEN(blank) is 0.", kLENExamples, kLENAliases},
    {"ISBLANK", "True when the value is empty.",
     "True for an empty cell, for \"\", for an empty list and for a row an enrichment has not run (Missing input, Condition not met, Credit cap reached). False for 0, false and a failed row, though {A} == \"\" is true on a failed row.",
     kISBLANKExamples, kISBLANKAliases},
    {"COALESCE", "The first value that is not blank.", "Skips empty cells and \"\". Blank when every value is blank.",
     kCOALESCEExamples, kCOALESCEAliases},
    {"FIRST_NONBLANK", "A Stacked formula: the first step that is not blank, tried in order (at most 8 steps).",
     "Skips empty cells and \"\". Blank when every step is blank.", kFIRST_NONBLANKExamples, kFIRST_NONBLANKAliases},
    {"EMPTY_IF", "The value, or blank when it equals any listed text (trimmed, ignoring case).", "Blank stays blank.",
     kEMPTY_IFExamples, kEMPTY_IFAliases},
    {"ROUND", "Rounds half away from zero to `digits` decimal places (0 to 10, default 0).", "ROUND(blank) is blank.",
     kROUNDExamples, kROUNDAliases},
    {"JSON_LOOKUP",
     "Reads one value out of a JSON field by JSON pointer. The first argument must be a field reference and the second a literal pointer.",
     "Blank when the field is empty or the pointer is absent.",
     {},
     kJSON_LOOKUPAliases},
    {"ABS", "The number without its sign.", "ABS(blank) is blank.", kABSExamples, {}},
    {"CEILING", "The smallest whole number not below the number.", "CEILING(blank) is blank.", kCEILINGExamples,
     kCEILINGAliases},
    {"FLOOR", "The largest whole number not above the number.", "FLOOR(blank) is blank.", kFLOORExamples, {}},
    {"INT", "Rounds down to a whole number (toward negative infinity).", "INT(blank) is blank.", kINTExamples,
     kINTAliases},
    {"MIN", "The smallest of the numbers.", "Blank and non-number arguments are skipped; all blank is blank.",
     kMINExamples, kMINAliases},
    {"MAX", "The largest of the numbers.", "Blank and non-number arguments are skipped; all blank is blank.",
     kMAXExamples, kMAXAliases},
    {"SUM", "The numbers added together.", "Blank and non-number arguments are skipped; all blank is blank.",
     kSUMExamples, kSUMAliases},
    {"AVERAGE", "The mean of the numbers.", "Blank and non-number arguments are skipped; all blank is blank.",
     kAVERAGEExamples, kAVERAGEAliases},
    {"JSON_JOIN",
     "Joins every value a JSON pointer reaches, `*` standing for each array item. Desktop only in filters and charts.",
     "Blank when the field is empty or no item holds a value.",
     {},
     kJSON_JOINAliases},
    {"JSON_COUNT",
     "Counts the values a JSON pointer reaches, `*` standing for each array item. Desktop only in filters and charts.",
     "Blank when the field is empty.",
     {},
     kJSON_COUNTAliases},
    {"MOD", "The remainder after division; it takes the divisor's sign. Desktop only in filters and charts.",
     "Blank when either is blank or the divisor is 0.", kMODExamples, kMODAliases},
    {"POWER", "The number raised to the exponent.", "Blank when either is blank or the result is not a real number.",
     kPOWERExamples, kPOWERAliases},
    {"SQRT", "The square root.", "Blank for blank or a negative number.", kSQRTExamples, {}},
    {"LOG", "The logarithm, base 10 unless a base is given.", "Blank for blank, zero or a negative number.",
     kLOGExamples, kLOGAliases},
    {"ROUNDUP",
     "Rounds away from zero to `digits` decimal places (0 to 10, default 0).",
     "ROUNDUP(blank) is blank.",
     kROUNDUPExamples,
     {}},
    {"ROUNDDOWN",
     "Rounds toward zero to `digits` decimal places (0 to 10, default 0).",
     "ROUNDDOWN(blank) is blank.",
     kROUNDDOWNExamples,
     {}},
    {"SWITCH", "The result paired with the first match equal to the value, else the default.",
     "Blank matches blank. With no match and no default, blank.", kSWITCHExamples, kSWITCHAliases},
    {"BLANK", "A blank value.", "Always blank.", {}, kBLANKAliases},
    {"RUN_STATE",
     kRunStateDescription,
     "not_run for an empty cell. A value with no outcome of its own reads found; a Cloud row that failed before failed rows kept their error reads not_run.",
     {},
     {}},
    {"HAS_RUN",
     "True when an enrichment has run on this row: it found something, found nothing or failed. Desktop only in filters and charts.",
     "False for an empty cell and for a row the enrichment did not send (Missing input, Condition not met, Credit cap reached).",
     {},
     {}},
    {"ISERROR", "True when the expression fails to evaluate (a type mismatch, a bad regex).",
     "A blank expression is not an error.", kISERRORExamples, kISERRORAliases},
    {"SUBSTITUTE", "Replaces every occurrence of `old` in the text with `new` (case-sensitive).",
     "SUBSTITUTE(blank, ...) is blank.", kSUBSTITUTEExamples, kSUBSTITUTEAliases},
    {"FIND", "The 1-based position of `needle` in the text (case-sensitive), from `start`; 0 when absent.",
     "A blank text gives 0.", kFINDExamples, kFINDAliases},
    {"SEARCH", "Like FIND, ignoring case.", "A blank text gives 0.", kSEARCHExamples, {}},
    {"LEFT", "The first `count` characters.", "LEFT(blank, n) is \"\".", kLEFTExamples, {}},
    {"RIGHT", "The last `count` characters.", "RIGHT(blank, n) is \"\".", kRIGHTExamples, {}},
    {"MID", "`count` characters from the 1-based `start`.", "MID(blank, ...) is \"\".", kMIDExamples, kMIDAliases},
    {"REGEX_MATCH",
     "True when the pattern matches anywhere in the text. Patterns are at most 256 bytes; regex is desktop-and-grid only, never in filters or charts.",
     "A blank text matches only a pattern that matches \"\".", kREGEX_MATCHExamples, kREGEX_MATCHAliases},
    {"REGEX_EXTRACT",
     "The first part of the text the pattern matches.",
     "Blank when nothing matches.",
     kREGEX_EXTRACTExamples,
     {}},
    {"REGEX_REPLACE",
     "Replaces every match of the pattern (`$1` reuses a group).",
     "REGEX_REPLACE(blank, ...) is blank.",
     kREGEX_REPLACEExamples,
     {}},
    {"TODAY",
     "Today in the workspace's time zone. Recomputed every time the cell is shown.",
     "Never blank on the desktop.",
     {},
     kTODAYAliases},
    {"NOW",
     "The current date and time. Recomputed every time the cell is shown.",
     "Never blank on the desktop.",
     {},
     kNOWAliases},
    {"DATEADD",
     "The date moved by `count` years, months, weeks, days, hours or minutes; a month past a shorter month's end lands on its last day.",
     "Blank when the date or count is blank.", kDATEADDExamples, kDATEADDAliases},
    {"DATETIME_DIFF", "Whole units from `earlier` to `later` (negative when `later` is earlier).",
     "Blank when either date is blank.", kDATETIME_DIFFExamples, kDATETIME_DIFFAliases},
    {"DATETIME_FORMAT", "The date as text in one of the Date field styles.", "Blank when the date is blank.",
     kDATETIME_FORMATExamples, kDATETIME_FORMATAliases},
    {"YEAR",
     "The year, in the workspace's time zone for a date with a time.",
     "YEAR(blank) is blank.",
     kYEARExamples,
     {}},
    {"MONTH",
     "The month, 1 to 12, in the workspace's time zone for a date with a time.",
     "MONTH(blank) is blank.",
     kMONTHExamples,
     {}},
    {"DAY",
     "The day of the month, in the workspace's time zone for a date with a time.",
     "DAY(blank) is blank.",
     kDAYExamples,
     {}},
    {"QUARTER",
     "The quarter, 1 to 4, in the workspace's time zone for a date with a time.",
     "QUARTER(blank) is blank.",
     kQUARTERExamples,
     {}},
    {"WEEK", "The ISO week, 1 to 53: weeks start on Monday and week 1 holds the year's first Thursday.",
     "WEEK(blank) is blank.", kWEEKExamples, kWEEKAliases},
    {"DATETRUNC",
     "The first day of the date's year, quarter, month, ISO week (a Monday) or day, as a date. A chart grouped by it shows the periods in time order.",
     "Blank when the date is blank.", kDATETRUNCExamples, kDATETRUNCAliases},
    {"PERIOD",
     "The date's period as a label that sorts in time order: 2026, 2026-Q3, 2026-07, 2026-W28 (the ISO week and its year) or 2026-07-06.",
     "Blank when the date is blank.", kPERIODExamples, kPERIODAliases},
    {"IS_BEFORE", "True when the date is before the other.", "Blank when either is blank.", kIS_BEFOREExamples, {}},
    {"IS_AFTER", "True when the date is after the other.", "Blank when either is blank.", kIS_AFTERExamples, {}},
    {"CLEAN_TEXT",
     "The text trimmed, with runs of spaces (non-breaking ones too) as one space and invisible characters removed. With `true`, emoji and symbols are removed too.",
     "Blank when nothing is left.", kCLEAN_TEXTExamples, kCLEAN_TEXTAliases},
    {"COMPANY_NAME",
     "The company name without a leading \"The\", legal suffixes (Inc, LLC, Ltd, Limited, GmbH, S.A. and more) or trailing punctuation. A name in all capitals or all lower case is title-cased.",
     "Blank when nothing is left.", kCOMPANY_NAMEExamples, kCOMPANY_NAMEAliases},
    {"PERSON_NAME",
     "The person's name without honorifics, bracketed text, pronouns, emoji, credentials (MBA, PhD, CPA...), generational suffixes or text after a comma or pipe, in name case (O'Brien, McDonald).",
     "Blank when nothing is left.", kPERSON_NAMEExamples, kPERSON_NAMEAliases},
    {"FIRST_NAME", "The first name of PERSON_NAME(text).", "Blank when nothing is left.", kFIRST_NAMEExamples,
     kFIRST_NAMEAliases},
    {"LAST_NAME", "The last name of PERSON_NAME(text), with particles such as van or de.", "Blank for a single name.",
     kLAST_NAMEExamples, kLAST_NAMEAliases},
    {"DOMAIN", kDomainDescription, "Blank when it is not a website or email.", kDOMAINExamples, kDOMAINAliases},
    {"LINKEDIN_URL", kLinkedinDescription, "Blank when it is not a LinkedIn profile or company URL.",
     kLINKEDIN_URLExamples, kLINKEDIN_URLAliases},
    {"IS_FREE_EMAIL", "True when the address (or domain) is at a free mailbox provider such as Gmail or Outlook.",
     "Blank when the value is blank.", kIS_FREE_EMAILExamples, kIS_FREE_EMAILAliases},
    {"IS_ROLE_EMAIL", "True when the address is a shared inbox such as info@, sales@ or support@.",
     "Blank when the value is blank.", kIS_ROLE_EMAILExamples, kIS_ROLE_EMAILAliases},
    {"COUNTRY", "The two-letter ISO country code for a country name, code or common alias (USA, UK, Deutschland).",
     "Blank when the country is not recognized.", kCOUNTRYExamples, kCOUNTRYAliases},
    {"US_STATE", "The two-letter USPS code for a US state or DC, from its name or code.",
     "Blank when the state is not recognized.", kUS_STATEExamples, kUS_STATEAliases},
    {"TITLE_SENIORITY", "The seniority of a job title: Founder, C-Level, VP, Head, Director, Manager or IC.",
     "Blank when the title is blank.", kTITLE_SENIORITYExamples, kTITLE_SENIORITYAliases},
    {"TITLE_DEPARTMENT",
     "The department of a job title: Sales, Marketing, Customer Success, Product, Design, Data, Engineering, IT, Finance, HR, Legal, Operations or Executive.",
     "Blank when no department matches.", kTITLE_DEPARTMENTExamples, kTITLE_DEPARTMENTAliases},
}};

}  // namespace

std::span<const FunctionTexts> catalogue_texts() { return kTexts; }

}  // namespace korvell::formula
