// Damaged copies of valid formulas through the tokenizer, the parser and the
// stored-form rewrite: a tree or a positioned error, never a crash. A formula
// that parses is stored (names to ids, "??" chains as FIRST_NONBLANK calls);
// the stored text parses to the same tree with ids in place of names and is
// its own stored form. A stacked formula joined again from its steps parses
// to the same tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formula/field_names.hpp"
#include "formula/parser.hpp"
#include "formula/stacked_steps.hpp"
#include "formula/token.hpp"
#include "model/unicode_text.hpp"
#include "platform/testing/seeded_mutation.hpp"

namespace korvell::formula {
namespace {

const std::vector<model::FieldDef> kFields = {
    {"fld_amount", "amount", "Amount", model::FieldType::Number{}},
    {"fld_name", "name", "Company Name", model::FieldType::Text{}},
    {"fld_done", "done", "Done", model::FieldType::Boolean{}},
    {"fld_data", "data", "Data", model::FieldType::Json{}},
    {"fld_city", "city", "Ville \xC3\xA9t\xC3\xA9", model::FieldType::Text{}},
};

const std::vector<std::string> kValidFormulas = {
    "{Amount} * 1.2 + 3",
    "IF({Done}, \"yes\", \"no\")",
    "{Company Name} ?? {fld_city} ?? \"unknown\"",
    "CONCAT(UPPER({Company Name}), \" - \", {Ville \xC3\xA9t\xC3\xA9})",
    "JSON_LOOKUP({Data}, \"/a/0/b\") & \"\\\"quoted\\\" \\\\ \\n\"",
    "ROUND({amount} / 3, 2) >= -1e-3",
    "FIRST_NONBLANK({Company Name}, {Data}, \"x\")",
    "(({Amount} - 1) * (2 + .5)) != 0 == true",
    "IF(ISBLANK({Amount}), 0, {Amount}) < 10 & \"\xE2\x82\xAC\"",
    "LEN({Company Name}) > 3 ?? false",
    "{ amount } + {AMOUNT}",
    "-{Amount} ?? 1 ?? 2 ?? 3 ?? 4 ?? 5 ?? 6 ?? 7 ?? 8 ?? 9",
};

const std::vector<std::string> kTokens = {
    // References, functions and literals.
    "{Amount}", "{Company Name}", "{fld_done}", "{", "}", "\"", "\\", "\\\"", "IF", "LEN", "CONCAT", "JSON_LOOKUP",
    "FIRST_NONBLANK", "ISBLANK", "ROUND", "1", "0.5", ".", "e", "1e999", "true", "FALSE",
    // Operators and punctuation.
    "(", ")", ",", "+", "-", "*", "/", "&", "==", "!=", "<", ">=", "?", "??", " ?? ", "=", "!",
    // White space and bytes outside the grammar.
    " ", "\n", "\t", "\xC3\xA9", "\xFF"};

// The table's fields plus one labelled with each reference that is neither
// an id nor a label, as if the user had made that column: mutations damage
// the names, and the stored form is about rewriting them, not refusing them.
std::vector<model::FieldDef> fields_naming_every_reference(const FormulaExpr& expr) {
  std::vector<model::FieldDef> fields = kFields;
  for (const auto& ref : formula_field_refs(expr)) {
    const std::string label(model::trim_unicode(ref));
    const bool named = std::any_of(fields.begin(), fields.end(),
                                   [&](const model::FieldDef& f) { return f.id == ref || f.label == label; });
    if (!named) fields.push_back({"made_" + std::to_string(fields.size()), "", label, model::FieldType::Text{}});
  }
  return fields;
}

// The tree with every field reference replaced by the id it names.
FormulaExpr with_field_ids(FormulaExpr expr, std::span<const model::FieldDef> fields) {
  if (expr.kind == ExprNodeKind::FieldRef) {
    if (auto field = resolve_formula_field_name(fields, expr.name)) expr.name = (*field)->id;
  }
  for (auto& child : expr.children) child = with_field_ids(std::move(child), fields);
  return expr;
}

TEST(FormulaFuzz, MutatedFormulasParseOrFailCleanlyAndTheStoredFormReadsBackEqual) {
  platform::testing::SeededMutator mutator(0x666f726d, kValidFormulas, kTokens);
  int parsed = 0;
  for (int round = 0; round < 6000 && !::testing::Test::HasFailure(); ++round) {
    const std::string input = mutator.next();
    const std::string shown = ::testing::PrintToString(input);

    if (auto tokens = tokenize(input); !tokens) {
      EXPECT_LE(tokens.error().pos, input.size()) << shown;
    }
    auto expr = parse_formula(input);
    if (!expr) {
      EXPECT_LE(expr.error().position, input.size()) << shown;
      EXPECT_FALSE(expr.error().to_string().empty()) << shown;
      continue;
    }
    ++parsed;

    if (auto steps = first_nonblank_steps(input)) {
      auto joined = parse_formula(first_nonblank_text(*steps));
      ASSERT_TRUE(joined) << shown << ": " << joined.error().to_string();
      EXPECT_EQ(*joined, *expr) << shown;
    }

    const std::vector<model::FieldDef> fields = fields_naming_every_reference(*expr);
    auto written = resolve_formula_field_names(input, {}, fields);
    ASSERT_TRUE(written) << shown << ": " << written.error().to_string();
    const std::string shown_stored = ::testing::PrintToString(written->expression);
    auto read_back = parse_formula(written->expression);
    ASSERT_TRUE(read_back) << shown << " stored as " << shown_stored << ": " << read_back.error().to_string();
    EXPECT_EQ(*read_back, with_field_ids(*expr, fields)) << shown << " stored as " << shown_stored;
    auto again = resolve_formula_field_names(written->expression, {}, fields);
    ASSERT_TRUE(again) << shown_stored;
    EXPECT_EQ(again->expression, written->expression) << shown;
    mutator.keep(input, written->expression);
  }
  EXPECT_GT(parsed, 1200);
}

}  // namespace
}  // namespace korvell::formula
