/*
 * Gives the program-wide colour its starting value until another is assigned.
 */
#include "model/themeitemcolor.h"

QColor themeItemColor = QColor(13, 12, 12);
