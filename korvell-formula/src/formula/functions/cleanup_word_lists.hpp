// The constant word lists of the clean-up functions, in their stored order
// (where a list is scanned, the first match wins). Entries are compared after
// the preparation each function gives them.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace korvell::formula::cleanup_lists {

// Person names.
inline constexpr std::array<std::string_view, 8> kHonorifics{{
    "dr",
    "mr",
    "ms",
    "mx",
    "mrs",
    "sir",
    "miss",
    "prof",
}};
inline constexpr std::array<std::string_view, 13> kPronouns{{
    "he",
    "ze",
    "xe",
    "she",
    "her",
    "him",
    "his",
    "zir",
    "xem",
    "hers",
    "they",
    "them",
    "theirs",
}};
inline constexpr std::array<std::string_view, 6> kMixedCaseCredentials{{
    "phd",
    "esq",
    "msc",
    "bsc",
    "mba",
    "cpa",
}};
inline constexpr std::array<std::string_view, 47> kUpperCaseCredentials{{
    "ACC", "BA",  "BS",  "BSC", "CCIE", "CEH",  "CFA", "CFP", "CHFC",   "CISA",    "CISM", "CISSP",
    "CLU", "CMA", "CPA", "CPC", "CSM",  "CSPO", "DDS", "DMD", "DVM",    "EDD",     "ESQ",  "FRM",
    "JD",  "LLB", "LLM", "MA",  "MBA",  "MD",   "MED", "MFA", "MPA",    "MPH",     "MS",   "MSC",
    "MSW", "NP",  "PE",  "PHD", "PHR",  "PMP",  "PSM", "RN",  "SHRMCP", "SHRMSCP", "SPHR",
}};
inline constexpr std::array<std::string_view, 5> kGenerationalSuffixes{{
    "jr",
    "sr",
    "ii",
    "iii",
    "iv",
}};
inline constexpr std::array<std::string_view, 16> kNameParticles{{
    "de",
    "da",
    "di",
    "du",
    "la",
    "le",
    "al",
    "della",
    "van",
    "von",
    "der",
    "den",
    "del",
    "ter",
    "ten",
    "bin",
}};
inline constexpr std::array<std::string_view, 9> kMacExceptions{{
    "macedo",
    "machin",
    "macias",
    "maciel",
    "mackey",
    "mackie",
    "macario",
    "machado",
    "macklin",
}};

// Company names: legal forms, compared lower-cased without ",", "." and "/".
inline constexpr std::array<std::string_view, 56> kLegalSuffixes{{
    "ab",          "ag",  "aps",   "as",    "asa",  "bhd",  "bv",   "co",   "company", "corp",
    "corporation", "cv",  "de cv", "de rl", "eirl", "eurl", "ev",   "gmbh", "inc",     "incorporated",
    "kft",         "kg",  "kk",    "lda",   "llc",  "llp",  "lllp", "lp",   "ltd",     "ltda",
    "limited",     "nv",  "ohg",   "oy",    "oyj",  "pc",   "plc",  "pllc", "pte",     "pty",
    "pvt",         "sa",  "sab",   "sarl",  "sas",  "sasu", "se",   "sl",   "slu",     "sp z oo",
    "spa",         "srl", "sro",   "ug",    "vof",  "zrt",
}};

// Mailboxes of a role rather than a person (local part before any "+").
inline constexpr std::array<std::string_view, 68> kRoleMailboxes{{
    "abuse",
    "accounting",
    "accounts",
    "admin",
    "administrator",
    "billing",
    "booking",
    "bookings",
    "careers",
    "contact",
    "contact-us",
    "contactus",
    "customer-service",
    "customerservice",
    "customersupport",
    "dev",
    "developers",
    "do-not-reply",
    "donotreply",
    "enquiries",
    "enquiry",
    "feedback",
    "finance",
    "hello",
    "help",
    "helpdesk",
    "hi",
    "hostmaster",
    "hr",
    "info",
    "information",
    "inquiries",
    "inquiry",
    "investors",
    "it",
    "jobs",
    "legal",
    "mail",
    "mailer-daemon",
    "marketing",
    "media",
    "news",
    "newsletter",
    "no-reply",
    "noreply",
    "office",
    "operations",
    "orders",
    "partners",
    "postmaster",
    "press",
    "privacy",
    "recruiting",
    "recruitment",
    "reservations",
    "root",
    "sales",
    "security",
    "service",
    "services",
    "shop",
    "social",
    "staff",
    "support",
    "team",
    "tech",
    "webmaster",
    "welcome",
}};

// Domains of free mailbox providers, compared whole and lower-cased.
inline constexpr std::array<std::string_view, 103> kFreeMailDomains{{
    "gmail.com",       "googlemail.com", "yahoo.com",       "yahoo.co.uk",    "yahoo.co.in",   "yahoo.ca",
    "yahoo.com.au",    "yahoo.fr",       "yahoo.de",        "yahoo.it",       "yahoo.es",      "yahoo.co.jp",
    "yahoo.com.br",    "ymail.com",      "rocketmail.com",  "hotmail.com",    "hotmail.co.uk", "hotmail.fr",
    "hotmail.de",      "hotmail.it",     "hotmail.es",      "outlook.com",    "outlook.fr",    "outlook.de",
    "live.com",        "live.co.uk",     "live.fr",         "msn.com",        "aol.com",       "aim.com",
    "icloud.com",      "me.com",         "mac.com",         "protonmail.com", "protonmail.ch", "proton.me",
    "pm.me",           "tutanota.com",   "tutanota.de",     "tuta.io",        "mailfence.com", "hushmail.com",
    "posteo.de",       "mailbox.org",    "runbox.com",      "startmail.com",  "zoho.com",      "zohomail.com",
    "gmx.com",         "gmx.de",         "gmx.net",         "gmx.at",         "gmx.ch",        "web.de",
    "freenet.de",      "t-online.de",    "mail.com",        "email.com",      "yandex.com",    "yandex.ru",
    "mail.ru",         "inbox.ru",       "list.ru",         "bk.ru",          "rambler.ru",    "qq.com",
    "163.com",         "126.com",        "sina.com",        "sohu.com",       "yeah.net",      "naver.com",
    "daum.net",        "hanmail.net",    "rediffmail.com",  "libero.it",      "virgilio.it",   "tiscali.it",
    "alice.it",        "orange.fr",      "wanadoo.fr",      "free.fr",        "laposte.net",   "sfr.fr",
    "btinternet.com",  "sky.com",        "virginmedia.com", "talktalk.net",   "ntlworld.com",  "comcast.net",
    "verizon.net",     "att.net",        "sbcglobal.net",   "bellsouth.net",  "cox.net",       "charter.net",
    "earthlink.net",   "shaw.ca",        "rogers.com",      "sympatico.ca",   "telus.net",     "bigpond.com",
    "optusnet.com.au",
}};

// Other names of countries, tried before the country table.
struct CountryAlias {
  std::string_view key;
  std::string_view code;
};
inline constexpr std::array<CountryAlias, 41> kCountryAliases{{
    {"america", "US"},
    {"united states of america", "US"},
    {"us of a", "US"},
    {"uk", "GB"},
    {"great britain", "GB"},
    {"britain", "GB"},
    {"england", "GB"},
    {"scotland", "GB"},
    {"wales", "GB"},
    {"northern ireland", "GB"},
    {"deutschland", "DE"},
    {"holland", "NL"},
    {"korea", "KR"},
    {"republic of korea", "KR"},
    {"russian federation", "RU"},
    {"czech republic", "CZ"},
    {"uae", "AE"},
    {"espana", "ES"},
    {"brasil", "BR"},
    {"ivory coast", "CI"},
    {"turkiye", "TR"},
    {"viet nam", "VN"},
    {"hong kong sar", "HK"},
    {"macau", "MO"},
    {"swaziland", "SZ"},
    {"burma", "MM"},
    {"cape verde", "CV"},
    {"east timor", "TL"},
    {"vatican", "VA"},
    {"vatican city", "VA"},
    {"republic of ireland", "IE"},
    {"schweiz", "CH"},
    {"suisse", "CH"},
    {"osterreich", "AT"},
    {"italia", "IT"},
    {"prc", "CN"},
    {"mainland china", "CN"},
    {"drc", "CD"},
    {"dr congo", "CD"},
    {"macedonia", "MK"},
    {"ksa", "SA"},
}};

// ISO 3166-1: one line per code, "alpha-2 alpha-3 English short name", in
// alpha-2 order.
inline constexpr std::string_view kCountryTable =
    "AD AND Andorra\n"
    "AE ARE United Arab Emirates\n"
    "AF AFG Afghanistan\n"
    "AG ATG Antigua and Barbuda\n"
    "AI AIA Anguilla\n"
    "AL ALB Albania\n"
    "AM ARM Armenia\n"
    "AO AGO Angola\n"
    "AQ ATA Antarctica\n"
    "AR ARG Argentina\n"
    "AS ASM American Samoa\n"
    "AT AUT Austria\n"
    "AU AUS Australia\n"
    "AW ABW Aruba\n"
    "AX ALA Aland Islands\n"
    "AZ AZE Azerbaijan\n"
    "BA BIH Bosnia and Herzegovina\n"
    "BB BRB Barbados\n"
    "BD BGD Bangladesh\n"
    "BE BEL Belgium\n"
    "BF BFA Burkina Faso\n"
    "BG BGR Bulgaria\n"
    "BH BHR Bahrain\n"
    "BI BDI Burundi\n"
    "BJ BEN Benin\n"
    "BL BLM Saint Barthelemy\n"
    "BM BMU Bermuda\n"
    "BN BRN Brunei\n"
    "BO BOL Bolivia\n"
    "BQ BES Bonaire, Sint Eustatius and Saba\n"
    "BR BRA Brazil\n"
    "BS BHS Bahamas\n"
    "BT BTN Bhutan\n"
    "BV BVT Bouvet Island\n"
    "BW BWA Botswana\n"
    "BY BLR Belarus\n"
    "BZ BLZ Belize\n"
    "CA CAN Canada\n"
    "CC CCK Cocos (Keeling) Islands\n"
    "CD COD Democratic Republic of the Congo\n"
    "CF CAF Central African Republic\n"
    "CG COG Congo\n"
    "CH CHE Switzerland\n"
    "CI CIV Cote d'Ivoire\n"
    "CK COK Cook Islands\n"
    "CL CHL Chile\n"
    "CM CMR Cameroon\n"
    "CN CHN China\n"
    "CO COL Colombia\n"
    "CR CRI Costa Rica\n"
    "CU CUB Cuba\n"
    "CV CPV Cabo Verde\n"
    "CW CUW Curacao\n"
    "CX CXR Christmas Island\n"
    "CY CYP Cyprus\n"
    "CZ CZE Czechia\n"
    "DE DEU Germany\n"
    "DJ DJI Djibouti\n"
    "DK DNK Denmark\n"
    "DM DMA Dominica\n"
    "DO DOM Dominican Republic\n"
    "DZ DZA Algeria\n"
    "EC ECU Ecuador\n"
    "EE EST Estonia\n"
    "EG EGY Egypt\n"
    "EH ESH Western Sahara\n"
    "ER ERI Eritrea\n"
    "ES ESP Spain\n"
    "ET ETH Ethiopia\n"
    "FI FIN Finland\n"
    "FJ FJI Fiji\n"
    "FK FLK Falkland Islands\n"
    "FM FSM Micronesia\n"
    "FO FRO Faroe Islands\n"
    "FR FRA France\n"
    "GA GAB Gabon\n"
    "GB GBR United Kingdom\n"
    "GD GRD Grenada\n"
    "GE GEO Georgia\n"
    "GF GUF French Guiana\n"
    "GG GGY Guernsey\n"
    "GH GHA Ghana\n"
    "GI GIB Gibraltar\n"
    "GL GRL Greenland\n"
    "GM GMB Gambia\n"
    "GN GIN Guinea\n"
    "GP GLP Guadeloupe\n"
    "GQ GNQ Equatorial Guinea\n"
    "GR GRC Greece\n"
    "GS SGS South Georgia and the South Sandwich Islands\n"
    "GT GTM Guatemala\n"
    "GU GUM Guam\n"
    "GW GNB Guinea-Bissau\n"
    "GY GUY Guyana\n"
    "HK HKG Hong Kong\n"
    "HM HMD Heard Island and McDonald Islands\n"
    "HN HND Honduras\n"
    "HR HRV Croatia\n"
    "HT HTI Haiti\n"
    "HU HUN Hungary\n"
    "ID IDN Indonesia\n"
    "IE IRL Ireland\n"
    "IL ISR Israel\n"
    "IM IMN Isle of Man\n"
    "IN IND India\n"
    "IO IOT British Indian Ocean Territory\n"
    "IQ IRQ Iraq\n"
    "IR IRN Iran\n"
    "IS ISL Iceland\n"
    "IT ITA Italy\n"
    "JE JEY Jersey\n"
    "JM JAM Jamaica\n"
    "JO JOR Jordan\n"
    "JP JPN Japan\n"
    "KE KEN Kenya\n"
    "KG KGZ Kyrgyzstan\n"
    "KH KHM Cambodia\n"
    "KI KIR Kiribati\n"
    "KM COM Comoros\n"
    "KN KNA Saint Kitts and Nevis\n"
    "KP PRK North Korea\n"
    "KR KOR South Korea\n"
    "KW KWT Kuwait\n"
    "KY CYM Cayman Islands\n"
    "KZ KAZ Kazakhstan\n"
    "LA LAO Laos\n"
    "LB LBN Lebanon\n"
    "LC LCA Saint Lucia\n"
    "LI LIE Liechtenstein\n"
    "LK LKA Sri Lanka\n"
    "LR LBR Liberia\n"
    "LS LSO Lesotho\n"
    "LT LTU Lithuania\n"
    "LU LUX Luxembourg\n"
    "LV LVA Latvia\n"
    "LY LBY Libya\n"
    "MA MAR Morocco\n"
    "MC MCO Monaco\n"
    "MD MDA Moldova\n"
    "ME MNE Montenegro\n"
    "MF MAF Saint Martin\n"
    "MG MDG Madagascar\n"
    "MH MHL Marshall Islands\n"
    "MK MKD North Macedonia\n"
    "ML MLI Mali\n"
    "MM MMR Myanmar\n"
    "MN MNG Mongolia\n"
    "MO MAC Macao\n"
    "MP MNP Northern Mariana Islands\n"
    "MQ MTQ Martinique\n"
    "MR MRT Mauritania\n"
    "MS MSR Montserrat\n"
    "MT MLT Malta\n"
    "MU MUS Mauritius\n"
    "MV MDV Maldives\n"
    "MW MWI Malawi\n"
    "MX MEX Mexico\n"
    "MY MYS Malaysia\n"
    "MZ MOZ Mozambique\n"
    "NA NAM Namibia\n"
    "NC NCL New Caledonia\n"
    "NE NER Niger\n"
    "NF NFK Norfolk Island\n"
    "NG NGA Nigeria\n"
    "NI NIC Nicaragua\n"
    "NL NLD Netherlands\n"
    "NO NOR Norway\n"
    "NP NPL Nepal\n"
    "NR NRU Nauru\n"
    "NU NIU Niue\n"
    "NZ NZL New Zealand\n"
    "OM OMN Oman\n"
    "PA PAN Panama\n"
    "PE PER Peru\n"
    "PF PYF French Polynesia\n"
    "PG PNG Papua New Guinea\n"
    "PH PHL Philippines\n"
    "PK PAK Pakistan\n"
    "PL POL Poland\n"
    "PM SPM Saint Pierre and Miquelon\n"
    "PN PCN Pitcairn\n"
    "PR PRI Puerto Rico\n"
    "PS PSE Palestine\n"
    "PT PRT Portugal\n"
    "PW PLW Palau\n"
    "PY PRY Paraguay\n"
    "QA QAT Qatar\n"
    "RE REU Reunion\n"
    "RO ROU Romania\n"
    "RS SRB Serbia\n"
    "RU RUS Russia\n"
    "RW RWA Rwanda\n"
    "SA SAU Saudi Arabia\n"
    "SB SLB Solomon Islands\n"
    "SC SYC Seychelles\n"
    "SD SDN Sudan\n"
    "SE SWE Sweden\n"
    "SG SGP Singapore\n"
    "SH SHN Saint Helena\n"
    "SI SVN Slovenia\n"
    "SJ SJM Svalbard and Jan Mayen\n"
    "SK SVK Slovakia\n"
    "SL SLE Sierra Leone\n"
    "SM SMR San Marino\n"
    "SN SEN Senegal\n"
    "SO SOM Somalia\n"
    "SR SUR Suriname\n"
    "SS SSD South Sudan\n"
    "ST STP Sao Tome and Principe\n"
    "SV SLV El Salvador\n"
    "SX SXM Sint Maarten\n"
    "SY SYR Syria\n"
    "SZ SWZ Eswatini\n"
    "TC TCA Turks and Caicos Islands\n"
    "TD TCD Chad\n"
    "TF ATF French Southern Territories\n"
    "TG TGO Togo\n"
    "TH THA Thailand\n"
    "TJ TJK Tajikistan\n"
    "TK TKL Tokelau\n"
    "TL TLS Timor-Leste\n"
    "TM TKM Turkmenistan\n"
    "TN TUN Tunisia\n"
    "TO TON Tonga\n"
    "TR TUR Turkey\n"
    "TT TTO Trinidad and Tobago\n"
    "TV TUV Tuvalu\n"
    "TW TWN Taiwan\n"
    "TZ TZA Tanzania\n"
    "UA UKR Ukraine\n"
    "UG UGA Uganda\n"
    "UM UMI United States Minor Outlying Islands\n"
    "US USA United States\n"
    "UY URY Uruguay\n"
    "UZ UZB Uzbekistan\n"
    "VA VAT Holy See\n"
    "VC VCT Saint Vincent and the Grenadines\n"
    "VE VEN Venezuela\n"
    "VG VGB British Virgin Islands\n"
    "VI VIR U.S. Virgin Islands\n"
    "VN VNM Vietnam\n"
    "VU VUT Vanuatu\n"
    "WF WLF Wallis and Futuna\n"
    "WS WSM Samoa\n"
    "YE YEM Yemen\n"
    "YT MYT Mayotte\n"
    "ZA ZAF South Africa\n"
    "ZM ZMB Zambia\n"
    "ZW ZWE Zimbabwe";

// USPS code and name of the 50 states and the District of Columbia.
struct UsState {
  std::string_view code;
  std::string_view name;
};
inline constexpr std::array<UsState, 51> kUsStates{{
    {"AL", "Alabama"},        {"AK", "Alaska"},         {"AZ", "Arizona"},
    {"AR", "Arkansas"},       {"CA", "California"},     {"CO", "Colorado"},
    {"CT", "Connecticut"},    {"DE", "Delaware"},       {"DC", "District of Columbia"},
    {"FL", "Florida"},        {"GA", "Georgia"},        {"HI", "Hawaii"},
    {"ID", "Idaho"},          {"IL", "Illinois"},       {"IN", "Indiana"},
    {"IA", "Iowa"},           {"KS", "Kansas"},         {"KY", "Kentucky"},
    {"LA", "Louisiana"},      {"ME", "Maine"},          {"MD", "Maryland"},
    {"MA", "Massachusetts"},  {"MI", "Michigan"},       {"MN", "Minnesota"},
    {"MS", "Mississippi"},    {"MO", "Missouri"},       {"MT", "Montana"},
    {"NE", "Nebraska"},       {"NV", "Nevada"},         {"NH", "New Hampshire"},
    {"NJ", "New Jersey"},     {"NM", "New Mexico"},     {"NY", "New York"},
    {"NC", "North Carolina"}, {"ND", "North Dakota"},   {"OH", "Ohio"},
    {"OK", "Oklahoma"},       {"OR", "Oregon"},         {"PA", "Pennsylvania"},
    {"RI", "Rhode Island"},   {"SC", "South Carolina"}, {"SD", "South Dakota"},
    {"TN", "Tennessee"},      {"TX", "Texas"},          {"UT", "Utah"},
    {"VT", "Vermont"},        {"VA", "Virginia"},       {"WA", "Washington"},
    {"WV", "West Virginia"},  {"WI", "Wisconsin"},      {"WY", "Wyoming"},
}};

// Job titles: phrases of lower-case words matched as runs of title words.
struct PhraseList {
  std::span<const std::string_view> phrases;
  std::string_view result;
};

// Seniority, tested in order; no match is "IC".
inline constexpr std::array<std::string_view, 2> kSeniority1{{
    "assistant to",
    "executive assistant",
}};
inline constexpr std::array<std::string_view, 2> kSeniority2{{
    "founder",
    "cofounder",
}};
inline constexpr std::array<std::string_view, 15> kSeniority3{{
    "chief",
    "ceo",
    "cfo",
    "cto",
    "coo",
    "cmo",
    "cro",
    "cio",
    "ciso",
    "cpo",
    "chro",
    "cso",
    "cdo",
    "cco",
    "cxo",
}};
inline constexpr std::array<std::string_view, 5> kSeniority4{{
    "vp",
    "svp",
    "evp",
    "avp",
    "vice president",
}};
inline constexpr std::array<std::string_view, 1> kSeniority5{{
    "president",
}};
inline constexpr std::array<std::string_view, 1> kSeniority6{{
    "head",
}};
inline constexpr std::array<std::string_view, 1> kSeniority7{{
    "director",
}};
inline constexpr std::array<std::string_view, 4> kSeniority8{{
    "manager",
    "mgr",
    "supervisor",
    "team lead",
}};
inline constexpr std::array<PhraseList, 8> kSeniorityLists{{
    {kSeniority1, "IC"},
    {kSeniority2, "Founder"},
    {kSeniority3, "C-Level"},
    {kSeniority4, "VP"},
    {kSeniority5, "C-Level"},
    {kSeniority6, "Head"},
    {kSeniority7, "Director"},
    {kSeniority8, "Manager"},
}};

// Departments, tested in order; no match is blank.
inline constexpr std::array<std::string_view, 5> kDepartment1{{
    "customer success",
    "customer experience",
    "customer service",
    "support",
    "cx",
}};
inline constexpr std::array<std::string_view, 10> kDepartment2{{
    "sales",
    "account executive",
    "account manager",
    "sdr",
    "bdr",
    "ae",
    "business development",
    "partnerships",
    "revenue",
    "cro",
}};
inline constexpr std::array<std::string_view, 11> kDepartment3{{
    "marketing",
    "cmo",
    "growth",
    "brand",
    "content",
    "seo",
    "demand generation",
    "communications",
    "pr",
    "social media",
    "events",
}};
inline constexpr std::array<std::string_view, 2> kDepartment4{{
    "product",
    "cpo",
}};
inline constexpr std::array<std::string_view, 5> kDepartment5{{
    "design",
    "designer",
    "ux",
    "ui",
    "creative",
}};
inline constexpr std::array<std::string_view, 7> kDepartment6{{
    "data",
    "analytics",
    "analyst",
    "bi",
    "machine learning",
    "ml",
    "scientist",
}};
inline constexpr std::array<std::string_view, 13> kDepartment7{{
    "engineering",
    "engineer",
    "developer",
    "software",
    "devops",
    "sre",
    "cto",
    "architect",
    "frontend",
    "backend",
    "full stack",
    "qa",
    "programmer",
}};
inline constexpr std::array<std::string_view, 7> kDepartment8{{
    "it",
    "information technology",
    "cio",
    "ciso",
    "security",
    "sysadmin",
    "network",
}};
inline constexpr std::array<std::string_view, 10> kDepartment9{{
    "finance",
    "financial",
    "cfo",
    "accounting",
    "accountant",
    "controller",
    "treasury",
    "payroll",
    "tax",
    "audit",
}};
inline constexpr std::array<std::string_view, 9> kDepartment10{{
    "hr",
    "human resources",
    "people",
    "talent",
    "recruiter",
    "recruiting",
    "recruitment",
    "chro",
    "hrbp",
}};
inline constexpr std::array<std::string_view, 7> kDepartment11{{
    "legal",
    "counsel",
    "attorney",
    "lawyer",
    "compliance",
    "paralegal",
    "gc",
}};
inline constexpr std::array<std::string_view, 7> kDepartment12{{
    "operations",
    "coo",
    "ops",
    "supply chain",
    "logistics",
    "procurement",
    "facilities",
}};
inline constexpr std::array<std::string_view, 10> kDepartment13{{
    "ceo",
    "founder",
    "cofounder",
    "president",
    "owner",
    "managing director",
    "general manager",
    "chief executive",
    "managing partner",
    "chairman",
}};
inline constexpr std::array<PhraseList, 13> kDepartmentLists{{
    {kDepartment1, "Customer Success"},
    {kDepartment2, "Sales"},
    {kDepartment3, "Marketing"},
    {kDepartment4, "Product"},
    {kDepartment5, "Design"},
    {kDepartment6, "Data"},
    {kDepartment7, "Engineering"},
    {kDepartment8, "IT"},
    {kDepartment9, "Finance"},
    {kDepartment10, "HR"},
    {kDepartment11, "Legal"},
    {kDepartment12, "Operations"},
    {kDepartment13, "Executive"},
}};

}  // namespace korvell::formula::cleanup_lists
