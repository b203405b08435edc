#include <gtest/gtest.h>

#include <random>

#include "connector_kit/templates/template_text.hpp"
#include "platform/json/read.hpp"
#include "waterfall_fixtures.hpp"

namespace korvell::connector_kit {
namespace {

using testing::sequencer_syntax;

struct Parsed {
  std::optional<std::string> error;
  std::vector<std::string> variables;
};

Parsed parse(const TemplateSyntax& syntax, std::string_view text) {
  Parsed out;
  if (auto r = parse_template_text(syntax, text, out.variables); !r) out.error = r.error();
  return out;
}

TEST(Spintax, BraceVariablesAndSpintax) {
  const auto syntax = sequencer_syntax();
  struct Case {
    std::string_view text;
    std::optional<std::string_view> error;
    std::vector<std::string> variables;
  };
  const Case cases[] = {
      {"Hi {{first_name|there}}, {a|b}!", std::nullopt, {"first_name"}},
      {"", std::nullopt, {}},
      {"plain text", std::nullopt, {}},
      {"{a}", "spintax needs at least two options", {}},
      {"{a| }", "spintax has an empty option", {}},
      {"{|a|b}", "spintax has an empty option", {}},
      {"{{ }}", "a variable has no name", {}},
      {"{{|fallback}}", "a variable has no name", {}},
      {"{{a{x|y}}}", "a variable holds another brace token: wrong brace family for this vendor", {}},
      {"}", "a closing brace closes nothing", {}},
      {"{{name", "a brace block is never closed", {}},
      {"{{name}", "a closing brace closes nothing", {}},
      {"{x|{y|z}}", std::nullopt, {}},
      {"{ {{ one }} | {{two}} } {{one}}", std::nullopt, {"one", "two", "one"}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(syntax, c.text);
    EXPECT_EQ(parsed.error, c.error ? std::optional<std::string>(std::string(*c.error)) : std::nullopt) << c.text;
    if (!c.error) {
      EXPECT_EQ(parsed.variables, c.variables) << c.text;
    }
  }
}

std::string nested_spintax(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{x|";
  text += "y";
  for (int i = 0; i < depth; ++i) text += "}";
  return text;
}

TEST(Spintax, NestingStopsAfterSixteenLevels) {
  const auto syntax = sequencer_syntax();
  EXPECT_FALSE(parse(syntax, nested_spintax(16)).error);
  EXPECT_EQ(parse(syntax, nested_spintax(17)).error, "brace blocks nest too deeply");
}

TEST(Spintax, WordOpenersAndUppercaseNames) {
  TemplateSyntax syntax{"{{", "}}", false, std::nullopt, SpintaxSyntax{"{{RANDOM", "}}", U'|'}};
  EXPECT_FALSE(parse(syntax, "{{RANDOM|a|b}}").error);
  EXPECT_EQ(parse(syntax, "{{RANDOMa|b}}").error, "spintax options start after a separator");
  EXPECT_EQ(parse(syntax, "{{RANDOM|a}}").error, "spintax needs at least two options");
  EXPECT_EQ(parse(syntax, "{x}").error, "this vendor reads no brace token here; check its variable and spintax syntax");
  syntax.variable_upper = true;
  EXPECT_EQ(parse(syntax, "{{FIRST_NAME}}").variables, std::vector<std::string>{"FIRST_NAME"});
  EXPECT_EQ(parse(syntax, "{{First}}").error, "variable names must be UPPERCASE for this vendor");
  EXPECT_EQ(parse(syntax, "{{NAMEß}}").error, "variable names must be UPPERCASE for this vendor");
  // Without a fallback separator the whole content is the name.
  EXPECT_EQ(parse(syntax, "{{A|B}}").variables, std::vector<std::string>{"A|B"});
}

TEST(Spintax, UndecidedBlocksWithOneOpener) {
  const TemplateSyntax syntax{"{", "}", false, std::nullopt, SpintaxSyntax{"{", "}", U'|'}};
  EXPECT_EQ(parse(syntax, "{NAME}").variables, std::vector<std::string>{"NAME"});
  const auto spun = parse(syntax, "{x|y}");
  EXPECT_FALSE(spun.error);
  EXPECT_TRUE(spun.variables.empty());
  // A separator inside a nested block does not split the outer one.
  EXPECT_EQ(parse(syntax, "{a{b|c}}").error,
            "a variable holds another brace token: wrong brace family for this vendor");

  const TemplateSyntax no_spintax{"{{", "}}", false, U'|', std::nullopt};
  EXPECT_EQ(parse(no_spintax, "{a|b}").error,
            "this vendor reads no brace token here; check its variable and spintax syntax");
  EXPECT_EQ(parse(no_spintax, "{{name|friend}}").variables, std::vector<std::string>{"name"});
}

TEST(Spintax, SplittingKeepsEmptyPiecesAndNestedSeparators) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_spintax_options("", U'|'), V{""});
  EXPECT_EQ(split_spintax_options("|a||b|", U'|'), (V{"", "a", "", "b", ""}));
  EXPECT_EQ(split_spintax_options("a{b|c}|d", U'|'), (V{"a{b|c}", "d"}));
  EXPECT_EQ(split_spintax_options("}a|b", U'|'), (V{"}a", "b"}));
  EXPECT_EQ(split_spintax_options("a¦b", U'¦'), (V{"a", "b"}));
}

// Random texts over the syntax's own characters: the parser answers every
// one with success or one of its sentences, and never reads past the text.
TEST(Spintax, AnyTextGetsAnAnswer) {
  const auto syntax = sequencer_syntax();
  const std::set<std::string> known = {
      "a brace block is never closed",
      "a closing brace closes nothing",
      "this vendor reads no brace token here; check its variable and spintax syntax",
      "brace blocks nest too deeply",
      "spintax options start after a separator",
      "spintax needs at least two options",
      "spintax has an empty option",
      "a variable holds another brace token: wrong brace family for this vendor",
      "a variable has no name",
      "variable names must be UPPERCASE for this vendor",
  };
  std::mt19937 random(31);
  const std::string alphabet = "{}|a ";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    const auto parsed = parse(syntax, text);
    if (parsed.error) {
      EXPECT_TRUE(known.contains(*parsed.error)) << text;
    }
  }
}

TEST(TemplateInputs, WalkDeclaredInputsInOrder) {
  const auto provider = testing::sequencer_provider();
  const auto& declared = provider.methods.front().inputs;  // create_campaign
  const auto syntax = sequencer_syntax();
  const auto inputs = platform::json::parse(R"({
    "subject": "Hi {{FIRST_NAME}}",
    "steps": [
      {"subject": "{{company}}", "email_body": "{Hello|Hi} {{Deal_Size}}"},
      {"subject": "ok", "email_body": "{broken}"},
      {"subject": "{{later}}", "email_body": "{also|broken"}
    ],
    "settings": {"signature": 7}
  })");
  ASSERT_TRUE(inputs);
  std::set<std::string> used;
  const auto failure = check_template_inputs(declared, *inputs, syntax, "", used);
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, (TemplateFailure{"steps[1].email_body", "spintax needs at least two options"}));
  EXPECT_EQ(used, (std::set<std::string>{"Deal_Size", "FIRST_NAME", "company"}));

  const auto nested = platform::json::parse(R"({"settings": {"signature": "{{sig"}, "steps": null})");
  ASSERT_TRUE(nested);
  std::set<std::string> none;
  EXPECT_EQ(check_template_inputs(declared, *nested, syntax, "", none),
            (TemplateFailure{"settings.signature", "a brace block is never closed"}));
  EXPECT_FALSE(check_template_inputs(declared, platform::json::Value(nullptr), syntax, "", none));
  EXPECT_FALSE(check_template_inputs({}, *nested, syntax, "", none));
}

TEST(TemplateInputs, UnknownVariablesIgnoreAsciiCase) {
  const std::set<std::string> used = {"FIRST_NAME", "company", "Deal_Size"};
  const std::vector<std::string> known = {"first_name"};
  EXPECT_EQ(unknown_template_variables(used, known, {"COMPANY"}), std::vector<std::string>{"Deal_Size"});
  EXPECT_EQ(unknown_template_variables({"Né"}, std::vector<std::string>{"NÉ"}, {}), std::vector<std::string>{"Né"});
  EXPECT_TRUE(unknown_template_variables({}, known, {}).empty());
}

TEST(TemplateInputs, ActionsUseTheProvidersSyntax) {
  testing::install_test_catalog();
  const auto args = platform::json::parse(R"({"steps": [{"email_body": "{{name|there}} {x|y}"}]})");
  ASSERT_TRUE(args);
  EXPECT_EQ(check_action_templates("sequencer", "create_campaign", *args), (std::set<std::string>{"name"}));
  const auto bad = platform::json::parse(R"({"subject": "}"})");
  ASSERT_TRUE(bad);
  EXPECT_EQ(check_action_templates("sequencer", "create_campaign", *bad).error(),
            (TemplateFailure{"subject", "a closing brace closes nothing"}));
  EXPECT_EQ(check_action_templates("sequencer", "nope", *bad), std::set<std::string>{});
  EXPECT_EQ(check_action_templates("finder_a", "find_email", *bad), std::set<std::string>{});
  EXPECT_TRUE(sequencer_profile_for("sequencer"));
  EXPECT_FALSE(sequencer_profile_for("finder_a"));
}

}  // namespace
}  // namespace korvell::connector_kit
