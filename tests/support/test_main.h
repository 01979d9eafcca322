#pragma once
// Test classes of one folder share one executable. Each test file ends with
//
//     VPOS_TEST_MAIN(CartServiceTest)
//
// instead of QTEST_MAIN; CTest runs every class in a process of its own
// ("<executable> CartServiceTest [Qt Test options]"), so process-wide state
// never leaks from one class into the next. Without a class name the
// executable runs all of its classes one after another.
#include <QObject>

#include <functional>
#include <memory>

namespace vpos::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

bool registerTestClass(const char* name, TestFactory factory);

// Runs the named class (argv[1]) or every registered class; the rest of
// argv goes to Qt Test.
int runRegisteredTests(int argc, char** argv);

}  // namespace vpos::test

#define VPOS_TEST_MAIN(TestClass)                                                   \
    namespace {                                                                     \
    const bool vposTestRegistered_##TestClass = ::vpos::test::registerTestClass(    \
        #TestClass, [] { return std::unique_ptr<QObject>(new TestClass); });        \
    }
