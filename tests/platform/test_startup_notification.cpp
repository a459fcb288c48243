// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/StartupNotification.h"

namespace {

TEST(StartupNotification, TheRemoveMessageQuotesAndEscapesWhatTheProtocolAsks) {
    const struct {
        const char* id;
        const char* message;
    } cases[] = {
        {"gnome-shell/duduzoz/12-0-host_TIME77", "remove: ID=gnome-shell/duduzoz/12-0-host_TIME77"},
        {"a b", "remove: ID=\"a b\""},
        {"say\"hi\"", "remove: ID=\"say\\\"hi\\\"\""},
        {"back\\slash", "remove: ID=\"back\\\\slash\""},
        {"빠른", "remove: ID=빠른"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(StartupRemoveMessage(QString::fromUtf8(c.id)), QByteArray(c.message));
    }
}

}  // namespace
