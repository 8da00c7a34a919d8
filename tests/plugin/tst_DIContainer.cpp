// Services by interface name: names as the compiler writes them and the exact failure texts.

#include "plugin/DIContainer.h"

#include <QTest>

#include <stdexcept>

// Only declared: type_name needs nothing but the name, and no container registers it.
class QtAwesome;

namespace sample {
// A namespaced type shows that type_name keeps the namespace in the name.
struct Service
{
    int value = 42;
};
} // namespace sample

class tst_DIContainer : public QObject
{
    Q_OBJECT
private slots:
    void typeNames()
    {
        // g++ and clang write class types without a "class" keyword.
        QCOMPARE(type_name<QtAwesome>().toStdString(), std::string("QtAwesome"));
        QCOMPARE(type_name<sample::Service>().toStdString(), std::string("sample::Service"));
        QCOMPARE(type_name<int>().toStdString(), std::string("int"));
        // QtAwesome has nine characters; if type_name cannot be evaluated at compile time, the
        // build fails.
        static_assert(type_name<QtAwesome>().size() == 9, "usable at compile time");
    }

    // The default container has nothing registered, so get throws runtime_error naming the
    // interface.
    void missingInterfaceThrowsRuntimeError()
    {
        try {
            defaultContainer()->get<QtAwesome>();
            QFAIL("no exception");
        } catch (const std::runtime_error& e) {
            QCOMPARE(std::string(e.what()), std::string("No interface 'QtAwesome' was registered."));
        }
    }

    void createdEntryHasNoService()
    {
        DIContainer container;
        // Passing true creates the missing entry, which points back at its container and has no
        // reserved value.
        DIContainer::Entry& entry = container.entry("QtAwesome", true);
        QCOMPARE(entry.container, &container);
        QCOMPARE(entry.reserved, nullptr);
        try {
            // An entry with no object makes service() throw logic_error, and get on that entry
            // does the same.
            entry.service();
            QFAIL("no exception");
        } catch (const std::logic_error& e) {
            QCOMPARE(std::string(e.what()), std::string("No service."));
        }
        QVERIFY_EXCEPTION_THROWN(container.get<QtAwesome>(), std::logic_error);
    }

    void existingEntryIsReturnedUnchanged()
    {
        DIContainer container;
        sample::Service service;
        // Storing the address in the entry's object lets get hand it back as a sample::Service
        // pointer.
        container.entry(type_name<sample::Service>(), true).object = &service;
        // Asking again, with creation allowed or not, returns the same entry untouched.
        DIContainer::Entry& again = container.entry("sample::Service", true);
        QCOMPARE(again.object, static_cast<void*>(&service));
        QCOMPARE(&container.entry("sample::Service", false), &again);
        QCOMPARE(container.get<sample::Service>()->value, 42);
    }

    void namesAreExact()
    {
        DIContainer container;
        // Names compare as exact text: an entry under "class QtAwesome" does not answer for
        // QtAwesome, so a lookup without creation throws.
        container.entry("class QtAwesome", true);
        QVERIFY_EXCEPTION_THROWN(container.entry("QtAwesome", false), std::runtime_error);
    }

    void defaultContainerIsOneAndEmpty()
    {
        // defaultContainer returns the same object each time, and that object starts with no
        // entries.
        QCOMPARE(defaultContainer(), defaultContainer());
        QVERIFY_EXCEPTION_THROWN(defaultContainer()->entry("anything", false), std::runtime_error);
    }
};

QTEST_GUILESS_MAIN(tst_DIContainer)
#include "tst_DIContainer.moc"
