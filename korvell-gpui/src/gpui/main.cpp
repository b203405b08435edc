#include "gpui/widgets/app/app_main.hpp"

int main(int argc, char** argv) { korvell::gpui::app_main(argc, argv); }
