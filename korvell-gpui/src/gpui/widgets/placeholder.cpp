namespace korvell::gpui {}
