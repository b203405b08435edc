#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/functions/cleanup_word_lists.hpp"
#include "functions_eval.hpp"

namespace korvell::formula {
namespace {

using testing::eval_text;
using testing::EvalCase;

std::string text_debug(std::string_view text) { return "Text(\"" + std::string(text) + "\")"; }

TEST(CleanupFunctionsTest, CleanText) {
  const FormulaRow row = {
      {"invisible", FormulaValue::text(" \u00a0\u200b \u00a0")},
      {"breaks", FormulaValue::text("a\tb\n\nc")},
      {"emoji", FormulaValue::text("Great \U0001F44D\U0001F3FD deal \u2764\ufe0f!")},
      {"wide", FormulaValue::text("\uff21\uff43\uff4d\uff45\u3000\ufb01ne")},
      {"controls", FormulaValue::text("a\x01"
                                      "b\u00adc")},
  };
  const std::vector<EvalCase> cases = {
      {"CLEAN_TEXT({invisible})", "Null"},
      {"CLEAN_TEXT({breaks})", text_debug("a b c")},
      {"CLEAN_TEXT(\"  Acme   Corp \")", text_debug("Acme Corp")},
      {"CLEAN_TEXT({emoji}, true)", text_debug("Great deal !")},
      {"CLEAN_TEXT({emoji})", text_debug("Great \U0001F44D\U0001F3FD deal \u2764\ufe0f!")},
      {"CLEAN_TEXT({emoji}, BLANK())", text_debug("Great \U0001F44D\U0001F3FD deal \u2764\ufe0f!")},
      {"CLEAN_TEXT({wide})", text_debug("Acme fine")},
      {"CLEAN_TEXT({controls})", text_debug("abc")},
      {"CLEAN_TEXT(\"x\", 1)", "error: CLEAN_TEXT expects true or false, got Number(1.0)"},
      {"CLEAN_TEXT(BLANK(), \"yes\")", "error: CLEAN_TEXT expects true or false, got Text(\"yes\")"},
      {"CLEAN_TEXT(BLANK())", "Null"},
      {"CLEAN_TEXT(12.5)", text_debug("12.5")},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text, row), c.expected) << c.text;
}

TEST(CleanupFunctionsTest, CompanyNames) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"ACME CORPORATION", text_debug("Acme")},
      {"ibm", text_debug("Ibm")},
      {"IBM Inc.", text_debug("IBM")},
      {"The Acme Company, LLC", text_debug("Acme")},
      {"Limited", text_debug("Limited")},
      {"Grupo Bimbo S.A. de C.V.", text_debug("Grupo Bimbo")},
      {"Polska Firma Sp. z o.o.", text_debug("Polska Firma")},
      {"Acme & Co.", text_debug("Acme")},
      {"the", text_debug("The")},
      {"THE BIG-TREE CO", text_debug("Big-Tree")},
      {"Acme GmbH \U0001F680", text_debug("Acme")},
      {"  ", "Null"},
  };
  for (const auto& c : cases) {
    FormulaRow row = {{"name", FormulaValue::text(c.input)}};
    EXPECT_EQ(eval_text("COMPANY_NAME({name})", row), c.expected) << c.input;
  }
}

TEST(CleanupFunctionsTest, AddressesAndMailboxes) {
  const std::vector<EvalCase> cases = {
      {"DOMAIN(\"https://shop.example.co.uk/a?b=1\")", text_debug("example.co.uk")},
      {"DOMAIN(\"Jane@Mail.Example.com\")", text_debug("example.com")},
      {"DOMAIN(\"not a site\")", "Null"},
      {"DOMAIN(BLANK())", "Null"},
      {"LINKEDIN_URL(\"https://www.linkedin.com/in/Jane-Doe/?trk=x\")",
       text_debug("https://www.linkedin.com/in/jane-doe")},
      {"LINKEDIN_URL(\"linkedin.com/company/Acme/about\")", text_debug("https://www.linkedin.com/company/acme")},
      {"LINKEDIN_URL(\"https://www.linkedin.com/feed/\")", "Null"},
      {"LINKEDIN_URL(\"https://www.linkedin.com/posts/abc\")", "Null"},
      {"LINKEDIN_URL(\"https://www.linkedin.com/in/\")", "Null"},
      {"LINKEDIN_URL(\"https://www.linkedin.com/IN/jane\")", "Null"},
      {"LINKEDIN_URL(\"https://example.com/in/jane\")", "Null"},
      {"IS_ROLE_EMAIL(\"Sales+eu@acme.com\")", "Boolean(true)"},
      {"IS_ROLE_EMAIL(\"mailto:info@acme.com\")", "Boolean(true)"},
      {"IS_ROLE_EMAIL(\"jane@acme.com\")", "Boolean(false)"},
      {"IS_ROLE_EMAIL(\"sales\")", "Boolean(false)"},
      {"IS_ROLE_EMAIL(BLANK())", "Null"},
      {"IS_ROLE_EMAIL(\" \u200b \")", "Null"},
      {"IS_FREE_EMAIL(\"jane@Gmail.com.\")", "Boolean(true)"},
      {"IS_FREE_EMAIL(\"GMAIL.COM\")", "Boolean(true)"},
      {"IS_FREE_EMAIL(\"jane@mail.gmail.com\")", "Boolean(false)"},
      {"IS_FREE_EMAIL(\"jane@acme.com\")", "Boolean(false)"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

TEST(CleanupFunctionsTest, PersonNames) {
  struct Case {
    std::string input;
    std::string person;
    std::string first;
    std::string last;
  };
  const std::vector<Case> cases = {
      {"Dr. JOHN O'BRIEN, MBA", text_debug("John O'Brien"), text_debug("John"), text_debug("O'Brien")},
      {"mary-jane mcdonald (she/her)", text_debug("Mary-Jane McDonald"), text_debug("Mary-Jane"),
       text_debug("McDonald")},
      {"JOSÉ DE LA CRUZ JR.", text_debug("José de la Cruz"), text_debug("José"), text_debug("de la Cruz")},
      {"MACHADO MACKENZIE MACY", text_debug("Machado MacKenzie Macy"), text_debug("Machado"), text_debug("Macy")},
      {"anna o\u2019neil", text_debug("Anna O\u2019neil"), text_debug("Anna"), text_debug("O\u2019neil")},
      {"Dr", text_debug("Dr"), text_debug("Dr"), "Null"},
      {"Anna van Dijk", text_debug("Anna van Dijk"), text_debug("Anna"), text_debug("van Dijk")},
      {"Alex", text_debug("Alex"), text_debug("Alex"), "Null"},
      {"John Van Dyke", text_debug("John Van Dyke"), text_debug("John"), text_debug("Dyke")},
      {"jane doe PhD | Acme", text_debug("Jane Doe"), text_debug("Jane"), text_debug("Doe")},
      {"Sam Lee - CEO", text_debug("Sam Lee"), text_debug("Sam"), text_debug("Lee")},
      {"Prof. (Emeritus)", text_debug("Prof."), text_debug("Prof."), "Null"},
      {"(she/her)", "Null", "Null", "Null"},
  };
  for (const auto& c : cases) {
    FormulaRow row = {{"name", FormulaValue::text(c.input)}};
    EXPECT_EQ(eval_text("PERSON_NAME({name})", row), c.person) << c.input;
    EXPECT_EQ(eval_text("FIRST_NAME({name})", row), c.first) << c.input;
    EXPECT_EQ(eval_text("LAST_NAME({name})", row), c.last) << c.input;
  }
}

TEST(CleanupFunctionsTest, Places) {
  const std::vector<EvalCase> cases = {
      {"COUNTRY(\"U.S.A.\")", text_debug("US")},
      {"COUNTRY(\"Deutschland\")", text_debug("DE")},
      {"COUNTRY(\"The Bahamas\")", text_debug("BS")},
      {"COUNTRY(\"Côte d'Ivoire\")", text_debug("CI")},
      {"COUNTRY(\"uk\")", text_debug("GB")},
      {"COUNTRY(\"Korea\")", text_debug("KR")},
      {"COUNTRY(\"de\")", text_debug("DE")},
      {"COUNTRY(\"Guinea-Bissau\")", text_debug("GW")},
      {"COUNTRY(\"Atlantis\")", "Null"},
      {"US_STATE(\"Washington, D.C.\")", text_debug("DC")},
      {"US_STATE(\"washington\")", text_debug("WA")},
      {"US_STATE(\"ny\")", text_debug("NY")},
      {"US_STATE(\"New  York\")", text_debug("NY")},
      {"US_STATE(\"Ontario\")", "Null"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval_text(c.text), c.expected) << c.text;
}

TEST(CleanupFunctionsTest, JobTitles) {
  struct Case {
    std::string title;
    std::string seniority;
    std::string department;
  };
  const std::vector<Case> cases = {
      {"Co-Founder & CEO", "Founder", "Executive"},
      {"SVP Sales", "VP", "Sales"},
      {"Head of People", "Head", "HR"},
      {"Software Engineer", "IC", "Engineering"},
      {"Vice President, Marketing", "VP", "Marketing"},
      {"Executive Assistant to the CEO", "IC", "Executive"},
      {"Chief Revenue Officer (CRO)", "C-Level", "Sales"},
      {"CTO", "C-Level", "Engineering"},
      {"CFO", "C-Level", "Finance"},
      {"Chief Executive Officer", "C-Level", "Executive"},
      {"Customer Success Manager", "Manager", "Customer Success"},
      {"Account Executive", "IC", "Sales"},
      {"Director of IT", "Director", "IT"},
      {"Gardener", "IC", ""},
  };
  for (const auto& c : cases) {
    FormulaRow row = {{"title", FormulaValue::text(c.title)}};
    EXPECT_EQ(eval_text("TITLE_SENIORITY({title})", row), text_debug(c.seniority)) << c.title;
    EXPECT_EQ(eval_text("TITLE_DEPARTMENT({title})", row), c.department.empty() ? "Null" : text_debug(c.department))
        << c.title;
  }
  EXPECT_EQ(eval_text("TITLE_SENIORITY(\"&&\")"), "Null");
}

TEST(CleanupWordListsTest, ListsHoldTheirStoredEntries) {
  EXPECT_EQ(cleanup_lists::kFreeMailDomains.size(), 103u);
  std::size_t lines = 1;
  for (char c : cleanup_lists::kCountryTable) lines += c == '\n';
  EXPECT_EQ(lines, 249u);
  for (auto domain : cleanup_lists::kFreeMailDomains) {
    for (char c : domain) EXPECT_FALSE(c >= 'A' && c <= 'Z') << domain;
  }
}

}  // namespace
}  // namespace korvell::formula
