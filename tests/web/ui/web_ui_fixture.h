// Shared set-up of the web client's widget tests: one application, a fresh
// home folder per test, message boxes recorded instead of shown, and a
// ServiceLink to the reference service the CTest fixture started.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QStandardPaths>
#include <atomic>
#include <cstdint>
#include <random>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "text/messages.h"
#include "text/ui/message_dialog.h"
#include "web/player_record.h"
#include "web/reply_text.h"
#include "web/request_forms.h"
#include "text/ui/qt_text.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

#ifndef QV_SERVICE_STATE_DIR
#error "QV_SERVICE_STATE_DIR names the folder where the service fixture leaves its URL"
#endif

namespace qv::web::testing {

inline QApplication& testApp() {
  static int argc = 1;
  static char name[] = "web_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QStandardPaths::setTestModeEnabled(true);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The base URL of the service the fixture started ("http://127.0.0.1:PORT/").
inline std::string fixtureServiceRoot() {
  std::ifstream in(std::string(QV_SERVICE_STATE_DIR) + "/url");
  std::string url;
  std::getline(in, url);
  if (!url.empty() && url.back() != '/') url += '/';
  return url;
}

// A root nobody listens on (port 9 of loopback, refused at once).
inline std::string unreachableServiceRoot() { return "http://127.0.0.1:9/"; }

// A random number drawn once per test process: every test runs in a process
// of its own against one shared service, so names and client addresses must
// not repeat across processes.
inline std::uint64_t processToken() {
  static const std::uint64_t token = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }();
  return token;
}

// Names unique within one run of the fixture's service, valid for the name
// rule: at most 6 letters of the prefix, then 10 random letters.
inline std::string uniqueName(const std::string& prefix) {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t n = processToken() + 0x9E3779B97F4A7C15ull * ++counter;
  std::string name = prefix.substr(0, 6);
  for (int i = 0; i < 10; ++i, n /= 26) name += static_cast<char>('a' + n % 26);
  return name;
}

class WebUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testApp();
    std::string pattern = (std::filesystem::temp_directory_path() / "qvwebui-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    ::setenv("QUORVANTA_HOME", home_.c_str(), 1);
    previousHook_ = ui::setMessageDialogHook([this](const ui::MessageDialogRequest& r) {
      requests_.push_back(r);
      return answer_;
    });
    text::setLanguage(text::Language::English);
    root_ = fixtureServiceRoot();
    ASSERT_FALSE(root_.empty()) << "the service fixture left no URL";
    link_ = makeLink(root_);
  }
  void TearDown() override {
    link_.reset();
    ui::setMessageDialogHook(previousHook_);
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
    ::unsetenv("QUORVANTA_HOME");
    text::setLanguage(text::Language::Lithuanian);
  }

  // Each link names its own client address, so the service's
  // registrations-per-address limit does not mix test cases.
  std::unique_ptr<ServiceLink> makeLink(const std::string& root) {
    static std::atomic<int> client{0};
    auto link = std::make_unique<ServiceLink>(root);
    link->setRequestTimeoutMs(10000);
    link->addHeader("X-Test-Client", "test-" + QByteArray::number(static_cast<qulonglong>(processToken()), 16) +
                                         "-" + QByteArray::number(client++));
    return link;
  }

  // Registers `name` with the template record straight through the link.
  void registerPlayer(ServiceLink& link, const std::string& name, const std::string& password) {
    ASSERT_EQ(link.serviceGet(link.urls().playerScript + registerQuery(name, password)), "PR0");
    ASSERT_EQ(link.serviceGet(link.urls().playerScript + writeQuery(name, password, playerRecordTemplate())),
              "PR0");
  }
  PlayerRecord readRecord(ServiceLink& link, const std::string& name) {
    const RecordRead read = parsePlayerRecord(link.serviceGet(link.urls().playerScript + readQuery(name)));
    EXPECT_TRUE(read.record.has_value()) << name;
    return read.record.value_or(PlayerRecord{});
  }

  // Wrong passwords from `link`'s client address until the service locks it
  // out ("klaida:per_daug", status 429). Empty passwords are wrong without
  // any hashing, so this stays quick whatever the service's limit is.
  void provokeLockout(ServiceLink& link, const std::string& name) {
    for (int i = 0; i < 1000 && !link.serviceFailed(); ++i)
      link.serviceGet(link.urls().playerScript + loginQuery(name, ""));
    ASSERT_TRUE(link.serviceFailed()) << "the service never locked the address out";
    requests_.clear();
  }

  std::vector<int> shownMessages() const {
    std::vector<int> out;
    for (const ui::MessageDialogRequest& r : requests_) out.push_back(r.messageIndex);
    return out;
  }

  std::filesystem::path home_;
  std::string root_;
  std::unique_ptr<ServiceLink> link_;
  std::vector<ui::MessageDialogRequest> requests_;
  ui::DialogResult answer_ = ui::DialogResult::Ok;
  ui::MessageDialogHook previousHook_;
};

}  // namespace qv::web::testing
