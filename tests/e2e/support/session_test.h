#pragma once
// The fixture most end-to-end tests share: an X session of their own, the
// program started in it by the test, and the check at the end that the
// program lived through the whole test.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "e2e/support/quorel_process.h"
#include "e2e/support/x_session.h"

namespace quorel::e2e {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { x_.emplace(windowManager()); }
    virtual WindowManager windowManager() const { return WindowManager::Openbox; }

    void TearDown() override {
        if (quorel_) {
            EXPECT_TRUE(quorel_->running())
                << "the program ended during the test: " << quorel_->exitStatus()->describe()
                << "\n"
                << quorel_->log();
            quorel_.reset();
        }
    }

    const XSession& x() const { return *x_; }

    std::optional<XSession> x_;
    std::unique_ptr<QuorelProcess> quorel_;
};

// A fixture whose tests run once under each window manager the program is
// tested with: INSTANTIATE_TEST_SUITE_P(, Fixture, eachWindowManager(), windowManagerName).
template <class Fixture>
class UnderEachWindowManager : public Fixture, public ::testing::WithParamInterface<WindowManager> {
protected:
    WindowManager windowManager() const override { return this->GetParam(); }
};
inline auto eachWindowManager() { return ::testing::ValuesIn(testedWindowManagers()); }
inline std::string windowManagerName(const ::testing::TestParamInfo<WindowManager>& info) {
    return nameOf(info.param);
}

// Bytes with the line ends made visible, for failure messages.
std::string shown(const std::string& bytes);

}  // namespace quorel::e2e
