/*
 * Keeps a registry of test classes by name and runs one or all of them through Qt Test, in name
 * order.
 */
#include "test_main.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vpos::test {
namespace {
std::map<std::string, TestFactory>& registry()
{
    // Created on first use, so registration from static initialisers works in any order.
    static std::map<std::string, TestFactory> classes;
    return classes;
}
}  // namespace

bool registerTestClass(const char* name, TestFactory factory)
{
    // A name registered twice keeps its first factory.
    registry().emplace(name, std::move(factory));
    return true;
}

int runRegisteredTests(int argc, char** argv)
{
    std::vector<std::string> names;
    std::vector<char*> qtestArgs{argv[0]};
    int next = 1;
    // A first argument without a dash picks the class: "prog CartTest -v2" runs CartTest with
    // "prog -v2".
    if (argc > 1 && argv[1][0] != '-') {
        names.emplace_back(argv[1]);
        next = 2;
    } else {
        for (const auto& [name, factory] : registry())
            names.push_back(name);
    }
    for (int i = next; i < argc; ++i)
        qtestArgs.push_back(argv[i]);

    int failures = 0;
    for (const auto& name : names) {
        const auto it = registry().find(name);
        if (it == registry().end()) {
            std::fprintf(stderr, "No test class named %s in this executable.\n", name.c_str());
            return 2;
        }
        const std::unique_ptr<QObject> test = it->second();
        // Adds up failed test functions, so zero means success.
        failures += QTest::qExec(test.get(), int(qtestArgs.size()), qtestArgs.data());
    }
    return failures;
}

}  // namespace vpos::test
