// One game at a time keeps recordings in a home folder.
#include <gtest/gtest.h>
#include "settings_home.h"
#include "shell/home_lock.h"
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

TEST(HomeLock, ASecondGameIsRefusedUntilTheFirstLetsGo)
{
    const std::string home = settings_fresh_home("homelock");
    ASSERT_EQ(home_lock_take(), 1);
    EXPECT_EQ(home_lock_held(), 1);
    EXPECT_STREQ(home_lock_notice(), "");

    // The lock stands against any other holder, as another game's would.
    const int other = open((home + "game.lock").c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);

    // Held by the other: this game is refused and says by whom and where.
    home_lock_release();
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(home_lock_take(), 0);
    EXPECT_EQ(home_lock_held(), 0);
    const std::string notice = home_lock_notice();
    EXPECT_NE(notice.find("Another game (process " + std::to_string(getpid()) + ") is using the home folder " + home),
              std::string::npos) << notice;
    EXPECT_NE(notice.find("records no demos"), std::string::npos) << notice;

    // The other game ended (a dead game's lock goes with it): the next start takes the home.
    close(other);
    EXPECT_EQ(home_lock_take(), 1);
    EXPECT_EQ(home_lock_held(), 1);
    home_lock_release();
}
