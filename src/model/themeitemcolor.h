#pragma once
#include <QColor>

// Program-wide fill colour of drawing objects flagged as holes; the theme sets it
// (white for "White", rgb(13,12,12) for "Black"). Read whenever a drawing object's
// fill brushes are set.
extern QColor themeItemColor;
