/*
 * Checks how `run` starts the shell and how the configuration is built. A failing configuration or
 * a missing display ends the process with code 101 and a message. The configuration factory runs
 * on a separate, named thread with a large stack. The built-in asset table yields the expected
 * identity and window. `parse_version` accepts only three dot-separated plain decimal parts.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <iostream>

#include "shell/app_config.hpp"
#include "shell/builtin_assets.hpp"
#include "shell/command_layer.hpp"
#include "shell/run.hpp"

namespace {

using namespace tessary::shell;

TEST(StartupDeathTest, FailingConfigurationEndsWith101) {
  // The threadsafe style re-executes the test binary for the child rather than forking the running
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      run(command_layer_backend,
          [] { return tl::expected<AppConfig, std::string>(tl::unexpect, "broken table"); }),
      ::testing::ExitedWithCode(101),
      "generated application configuration failed during its creation: broken table");
}

TEST(StartupDeathTest, ConfigurationIsBuiltOnANamedThreadWithAnEightMebibyteStack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const pthread_t main_thread = pthread_self();
  // The factory prints what it sees about its own thread to stderr, then returns an error. The
  // exit with 101 lets EXPECT_EXIT match that printed line.
  EXPECT_EXIT(run(command_layer_backend,
                  [main_thread] {
                    pthread_attr_t attr;
                    pthread_getattr_np(pthread_self(), &attr);
                    std::size_t stack = 0;
                    pthread_attr_getstacksize(&attr, &stack);
                    pthread_attr_destroy(&attr);
                    // Sixteen bytes is the Linux thread-name limit, terminator included.
                    char name[16] = {};
                    pthread_getname_np(pthread_self(), name, sizeof name);
                    std::cerr << "other-thread=" << !pthread_equal(main_thread, pthread_self())
                              << " big-stack=" << (stack >= kConfigThreadStack) << " name=" << name
                              << std::endl;
                    return tl::expected<AppConfig, std::string>(tl::unexpect, "stop");
                  }),
              ::testing::ExitedWithCode(101), "other-thread=1 big-stack=1 name=tessary-config");
}

TEST(StartupDeathTest, NoDisplayEndsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both display variables are unset, so the configuration builds but opening the display fails.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        run(command_layer_backend, [] { return build_app_config(builtin_asset_table()); });
      },
      ::testing::ExitedWithCode(101), "running the application failed: cannot open the display");
}

TEST(AppConfig, IdentityAndWindow) {
  auto config = build_app_config(builtin_asset_table());
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->identity.product_name, "Tessary");
  EXPECT_EQ(config->identity.version_text, "0.1.0");
  EXPECT_EQ(config->identity.version.minor, 1u);
  EXPECT_EQ(config->window.title, "Tessary");
  EXPECT_EQ(config->window.width, 1400);
  EXPECT_EQ(config->window.height, 900);
  EXPECT_EQ(config->window.min_width, 800);
  EXPECT_EQ(config->window.min_height, 600);
  EXPECT_EQ(config->window.page, "index.html");
}

TEST(AppConfig, VersionParsing) {
  EXPECT_TRUE(parse_version("0.1.0"));
  EXPECT_TRUE(parse_version("10.20.30"));
  // These are refused: an empty string, two or four parts, a leading zero, letters, an empty part,
  // a sign, and trailing space.
  for (const char* bad : {"", "0.1", "0.1.0.1", "01.1.0", "a.b.c", "1..0", "1.0.-1", "1.0.0 "}) {
    EXPECT_FALSE(parse_version(bad)) << bad;
  }
}

}  // namespace
