// Makes skipped tests visible. GoogleTest counts a skipped test as a pass in its exit status,
// and with --gtest_brief it does not even name it. This listener names every skipped test with
// the reason it gave, and, when nothing failed, ends the output with a line that ctest's
// SKIP_REGULAR_EXPRESSION (set by the CMake files) turns into a "Skipped" result. A run with a
// failure never prints that line, so a skip can never hide a failure.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class SkipReport : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override {
        const testing::TestResult& result = *info.result();
        if (!result.Skipped()) return;
        std::string reason;
        for (int i = 0; i < result.total_part_count(); ++i) {
            const testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.skipped() && part.message() && *part.message()) reason = part.message();
        }
        skipped_.push_back(std::string(info.test_suite_name()) + "." + info.name() +
                           (reason.empty() ? std::string() : ": " + reason));
    }

    void OnTestProgramEnd(const testing::UnitTest& unit) override {
        if (skipped_.empty()) return;
        for (const std::string& line : skipped_) std::printf("[  SKIPPED ] %s\n", line.c_str());
        if (unit.Passed())
            std::printf("tests skipped: %zu of %d, none failed\n", skipped_.size(), unit.total_test_count());
        std::fflush(stdout);
    }

    std::vector<std::string> skipped_;
};

[[maybe_unused]] const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SkipReport);
    return true;
}();

}  // namespace
