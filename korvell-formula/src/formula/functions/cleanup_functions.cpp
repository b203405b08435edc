// Data clean-up functions: evaluators attached to their catalogue rows. Each
// takes one value (CLEAN_TEXT an optional switch too): blank gives blank, any
// other value is read through its text, and a core that finds nothing gives
// blank rather than an error.
#include <string>

#include "formula/functions/argument_text.hpp"
#include "formula/functions/cleanup_cores.hpp"

namespace korvell::formula {
namespace {

FormulaEvalResult blank() { return FormulaValue::null(); }

FormulaEvalResult text_or_blank(std::string text) {
  if (text.empty()) return blank();
  return FormulaValue::text(std::move(text));
}

template <typename Core>
FormulaEvalResult run_text_core(std::string_view function, FormulaArgs args, Core core) {
  if (args.size() != 1) return std::unexpected(FormulaEvalError::unknown_function(std::string(function)));
  if (args[0].is_null()) return blank();
  std::string scratch;
  return core(text_form_view(args[0], scratch));
}

FormulaEvalResult eval_clean_text(FormulaArgs args) {
  if (args.empty() || args.size() > 2) return std::unexpected(FormulaEvalError::unknown_function("CLEAN_TEXT"));
  bool drop_symbols = false;
  if (args.size() == 2 && !args[1].is_null()) {
    if (!args[1].is_boolean()) return std::unexpected(type_mismatch("CLEAN_TEXT", "true or false", args[1]));
    drop_symbols = args[1].as_boolean();
  }
  if (args[0].is_null()) return blank();
  std::string scratch;
  return text_or_blank(normalize_text(text_form_view(args[0], scratch), drop_symbols));
}

FormulaEvalResult eval_company_name(FormulaArgs args) {
  return run_text_core("COMPANY_NAME", args, [](std::string_view text) { return text_or_blank(company_name(text)); });
}

FormulaEvalResult eval_domain(FormulaArgs args) {
  return run_text_core("DOMAIN", args,
                       [](std::string_view text) { return text_or_blank(domain_of(text).value_or("")); });
}

FormulaEvalResult eval_linkedin_url(FormulaArgs args) {
  return run_text_core("LINKEDIN_URL", args,
                       [](std::string_view text) { return text_or_blank(linkedin_profile_url(text).value_or("")); });
}

template <bool (*Test)(std::string_view)>
FormulaEvalResult email_test(std::string_view function, FormulaArgs args) {
  return run_text_core(function, args, [](std::string_view text) -> FormulaEvalResult {
    const std::string normalized = normalize_text(text, false);
    if (normalized.empty()) return blank();
    return FormulaValue::boolean(Test(normalized));
  });
}

FormulaEvalResult eval_is_free_email(FormulaArgs args) { return email_test<is_free_email>("IS_FREE_EMAIL", args); }
FormulaEvalResult eval_is_role_email(FormulaArgs args) { return email_test<is_role_email>("IS_ROLE_EMAIL", args); }

FormulaEvalResult eval_person_name(FormulaArgs args) {
  return run_text_core("PERSON_NAME", args,
                       [](std::string_view text) { return text_or_blank(join_words(parse_person_name(text))); });
}

FormulaEvalResult eval_first_name(FormulaArgs args) {
  return run_text_core("FIRST_NAME", args, [](std::string_view text) {
    auto words = parse_person_name(text);
    return words.empty() ? blank() : text_or_blank(std::move(words.front()));
  });
}

FormulaEvalResult eval_last_name(FormulaArgs args) {
  return run_text_core("LAST_NAME", args, [](std::string_view text) {
    return text_or_blank(last_name_of(parse_person_name(text)).value_or(""));
  });
}

FormulaEvalResult code_or_blank(std::optional<std::string_view> code) {
  if (!code || code->empty()) return blank();
  return FormulaValue::text(std::string(*code));
}

FormulaEvalResult eval_country(FormulaArgs args) {
  return run_text_core("COUNTRY", args, [](std::string_view text) { return code_or_blank(country_code(text)); });
}

FormulaEvalResult eval_us_state(FormulaArgs args) {
  return run_text_core("US_STATE", args, [](std::string_view text) { return code_or_blank(us_state_code(text)); });
}

FormulaEvalResult eval_title_seniority(FormulaArgs args) {
  return run_text_core("TITLE_SENIORITY", args,
                       [](std::string_view text) { return code_or_blank(title_seniority(text)); });
}

FormulaEvalResult eval_title_department(FormulaArgs args) {
  return run_text_core("TITLE_DEPARTMENT", args,
                       [](std::string_view text) { return code_or_blank(title_department(text)); });
}

}  // namespace

void register_cleanup_functions(FunctionRegistrar& registrar) {
  registrar.add("CLEAN_TEXT", eval_clean_text);
  registrar.add("COMPANY_NAME", eval_company_name);
  registrar.add("PERSON_NAME", eval_person_name);
  registrar.add("FIRST_NAME", eval_first_name);
  registrar.add("LAST_NAME", eval_last_name);
  registrar.add("DOMAIN", eval_domain);
  registrar.add("LINKEDIN_URL", eval_linkedin_url);
  registrar.add("IS_FREE_EMAIL", eval_is_free_email);
  registrar.add("IS_ROLE_EMAIL", eval_is_role_email);
  registrar.add("COUNTRY", eval_country);
  registrar.add("US_STATE", eval_us_state);
  registrar.add("TITLE_SENIORITY", eval_title_seniority);
  registrar.add("TITLE_DEPARTMENT", eval_title_department);
}

}  // namespace korvell::formula
