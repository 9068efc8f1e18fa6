#pragma once

// Makes the compiled-in resources available. The resources live in a static library, whose
// registration the linker would otherwise drop; safe to call more than once.
void initApplicationResources();

// Adds the compiled-in Inter and Montserrat fonts to the application's font database.
// Returns the number of fonts that loaded.
int registerApplicationFonts();
