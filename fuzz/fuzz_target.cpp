// One libFuzzer target: VT_FUZZ_ENTRY names the entry of tests/support/fuzzentries.h
// that reads each input.
#include "fuzzentries.h"

#include <QApplication>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Readers make fonts, pictures and graphics items: they need an application,
    // which never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    static QApplication app(qtArgc, qtArgv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false\n*.info=false"));
    fuzzentry::keepPages();
    (void)argc;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VT_FUZZ_ENTRY(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    return 0;
}
