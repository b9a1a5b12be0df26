// Shared set-up of the web client's widget tests: one application, a fresh
// home folder per test, message boxes recorded instead of shown, and a
// ServiceLink to the reference service the CTest fixture started.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/qt/message_dialogs.h"
#include "support/qt/test_application.h"
#include "support/qt/widgets.h"
#include "support/service_fixture.h"
#include "support/unique_names.h"
#include "text/messages.h"
#include "text/ui/message_dialog.h"
#include "web/player_record.h"
#include "web/reply_text.h"
#include "web/request_forms.h"
#include "text/ui/qt_text.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

#ifndef QV_SERVICE_STATE_DIR
#error "declare the test program with qv_gtest(... SERVICE)"
#endif

namespace qv::web::testing {

using test::child;
using test::fixtureServiceRoot;
using test::processToken;
using test::uniqueName;
using test::unreachableServiceRoot;
inline QApplication& testApp() { return test::testApplication(); }

class WebUiTest : public ::testing::Test, protected test::RecordedMessageDialogs {
 protected:
  void SetUp() override {
    testApp();
    ASSERT_FALSE(homeDir_.path().empty()) << "no temporary folder";
    home_ = homeDir_.path();
    ::setenv("QUORVANTA_HOME", home_.c_str(), 1);
    recordMessageDialogs();
    text::setLanguage(text::Language::English);
    root_ = fixtureServiceRoot();
    ASSERT_FALSE(root_.empty()) << "the service fixture left no URL";
    link_ = makeLink(root_);
  }
  void TearDown() override {
    link_.reset();
    stopRecordingMessageDialogs();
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

  test::TempDir homeDir_{"qvwebui"};
  std::filesystem::path home_;
  std::string root_;
  std::unique_ptr<ServiceLink> link_;
};

}  // namespace qv::web::testing
