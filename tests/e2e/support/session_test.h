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
    void SetUp() override { x_.emplace(); }

    void TearDown() override {
        if (quorel_) {
            EXPECT_TRUE(quorel_->running())
                << "the program ended during the test: " << quorel_->exitStatus()->describe()
                << "\n" << quorel_->log();
            quorel_.reset();
        }
    }

    const XSession& x() const { return *x_; }

    std::optional<XSession> x_;
    std::unique_ptr<QuorelProcess> quorel_;
};

// Bytes with the line ends made visible, for failure messages.
std::string shown(const std::string& bytes);

}  // namespace quorel::e2e
