// The tests' main. With --gtest_brief=1 (or GTEST_BRIEF=1, as the test presets set it)
// a passing test prints nothing and a failing one prints one line: its name and what
// differed; a skipped one says why, in GoogleTest's words, which CTest takes as a skip.
// Without it, GoogleTest reports as usual.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// A failure's text on one line: its place, then its message with every run of blanks
// and line breaks made one space.
std::string one_line(const testing::TestPartResult &result) {
    std::string text;
    if (result.file_name() != nullptr) {
        const std::string_view path = result.file_name();
        text += path.substr(path.find_last_of("/\\") + 1);
        text += ':';
        text += std::to_string(result.line_number());
        text += ": ";
    }
    std::string_view message = result.message();
    // ADD_FAILURE's own word, which the line's FAILED already says.
    if (message.starts_with("Failed\n")) {
        message.remove_prefix(7);
    }
    bool blank = false;
    for (const char c : message) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            blank = !text.empty();
            continue;
        }
        if (blank) {
            text += ' ';
        }
        blank = false;
        text += c;
    }
    return text;
}

class OneLinePerFailure : public testing::EmptyTestEventListener {
  public:
    void OnTestStart(const testing::TestInfo &) override {
        first_failure_.clear();
        skipped_.clear();
        more_failures_ = 0;
        in_test_ = true;
    }

    void OnTestPartResult(const testing::TestPartResult &result) override {
        if (result.skipped() && in_test_) {
            skipped_ = result.message();
        }
        if (!result.failed()) {
            return;
        }
        if (!in_test_) { // set-up of a whole suite or of the program
            std::printf("FAILED: %s\n", one_line(result).c_str());
        } else if (first_failure_.empty()) {
            first_failure_ = one_line(result);
        } else {
            ++more_failures_;
        }
    }

    void OnTestEnd(const testing::TestInfo &test) override {
        in_test_ = false;
        if (test.result()->Skipped()) {
            std::printf("[  SKIPPED ] %s.%s: %s\n", test.test_suite_name(), test.name(),
                        skipped_.c_str());
        }
        if (!test.result()->Failed()) {
            return;
        }
        std::printf("FAILED %s.%s: %s", test.test_suite_name(), test.name(),
                    first_failure_.c_str());
        if (more_failures_ > 0) {
            std::printf(" (and %d more)", more_failures_);
        }
        std::printf("\n");
    }

    // A run of one test, as each test of the test run is, is said by its runner.
    void OnTestProgramEnd(const testing::UnitTest &unit) override {
        if (unit.test_to_run_count() > 1) {
            std::printf("%d of %d tests failed\n", unit.failed_test_count(),
                        unit.test_to_run_count());
        }
        std::fflush(stdout);
    }

  private:
    std::string first_failure_;
    std::string skipped_; // why the test was skipped
    int more_failures_ = 0;
    bool in_test_ = false;
};

} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(brief)) {
        testing::TestEventListeners &listeners = testing::UnitTest::GetInstance()->listeners();
        delete listeners.Release(listeners.default_result_printer());
        listeners.Append(new OneLinePerFailure);
    }
    return RUN_ALL_TESTS();
}
