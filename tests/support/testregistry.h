#pragma once
// Test classes register themselves here; the shared main runs every registered class.
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace vt {

struct RegisteredTest {
    QString name;
    std::function<QObject *()> create;
};

std::vector<RegisteredTest> &registeredTests();

template <typename T>
struct TestRegistrar {
    explicit TestRegistrar(const char *name)
    {
        registeredTests().push_back({QString::fromLatin1(name), [] { return new T; }});
    }
};

// Folder for artefacts that tests keep (screenshots, generated files).
QString testOutputDir();
// Folder of committed fixtures (tests/data).
QString testDataDir();

} // namespace vt

#define VT_REGISTER_TEST(Class) static ::vt::TestRegistrar<Class> vtRegistrar_##Class(#Class)
