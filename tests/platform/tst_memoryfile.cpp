#include "platform/memoryfile.h"
#include "testregistry.h"

#include <QTest>

#include <cstdio>
#include <string>

class TestMemoryFile : public QObject
{
    Q_OBJECT
private slots:
    // What is appended, in pieces and with NULs, reads back whole by the file's name, from its
    // start, as often as it is opened; two files have names of their own.
    void appendedBytesReadBackByName()
    {
        platform::MemoryFile file;
        platform::MemoryFile other;
        QVERIFY(file.isOpen());
        const std::string first("  0\nSECTION\n");
        const std::string second("with a \0 inside\n", 16);
        const std::string large(1 << 20, 'x');
        QVERIFY(file.append(first));
        QVERIFY(file.append(second));
        QVERIFY(file.append(large));
        QVERIFY(file.opensByName());
        QVERIFY(file.name() != other.name());
        for (int time = 0; time < 2; ++time) {
            std::FILE *read = std::fopen(file.name().c_str(), "rb");
            QVERIFY(read);
            std::string back(first.size() + second.size() + large.size() + 1, '\0');
            const size_t got = std::fread(&back[0], 1, back.size(), read);
            std::fclose(read);
            QCOMPARE(got, first.size() + second.size() + large.size());
            back.resize(got);
            QVERIFY(back == first + second + large);
        }
    }
};
VT_REGISTER_TEST(TestMemoryFile);
#include "tst_memoryfile.moc"
