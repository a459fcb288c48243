// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

// Root reads and writes whatever the permission bits say; the checks of permissions
// act as nobody while this lives.
class ActingAsNobody {
public:
    ActingAsNobody() {
        if (geteuid() == 0) switched_ = setegid(65534) == 0 && seteuid(65534) == 0;
    }
    ~ActingAsNobody() {
        if (switched_) {
            EXPECT_EQ(seteuid(0), 0);
            EXPECT_EQ(setegid(0), 0);
        }
    }
    ActingAsNobody(const ActingAsNobody&) = delete;
    ActingAsNobody& operator=(const ActingAsNobody&) = delete;

private:
    bool switched_ = false;
};
