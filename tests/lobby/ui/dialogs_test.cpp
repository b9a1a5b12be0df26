/*
 * Drives the lobby's settings, ignore list and about dialogs through their real controls and
 * compares the result with the files on disk, the live settings record and the table window. The
 * dialogs belong to a started lobby with its own home folder, and openDialog() returns while the
 * dialog is still open, so a test can edit and then accept or reject it. Message boxes are
 * recorded as message numbers there. The last tests cover the message box itself, first its layout
 * and texts and then real modal boxes, for which the recording hook is taken out and a timer
 * presses the button.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "files/local_lists.h"
#include "text/ui/message_dialog.h"
#include "lobby/ui/ignore_list_dialog.h"
#include "lobby/ui/lobby_window.h"
#include "lobby/ui/settings_dialog.h"
#include "lobby/ui/about_box.h"
#include "lobby_fixture.h"
#include "render/ui/table_window.h"

namespace qv::lobby {
namespace {

using testing::child;
using testing::LobbyTest;

using DialogTest = testing::StartedLobbyTest;

TEST_F(DialogTest, SettingsOkSavesEveryChangedControl) {
  SettingsDialog* dialog = lobby_->settingsDialog();
  dialog->openDialog();
  ASSERT_TRUE(dialog->isVisible());
  child<QSpinBox>(dialog, "pauseMs")->setValue(17);
  child<QSpinBox>(dialog, "stepsPerFrame")->setValue(250);
  child<QSpinBox>(dialog, "observerKickSeconds")->setValue(45);
  // The box itself accepts 10, as its range is 0 to 3600. The raising to 30 happens on the way to
  // the file.
  child<QSpinBox>(dialog, "tournamentRefresh")->setValue(10);
  // Beep and flash are two boxes but end up in the single stored field turnNotify.
  child<QCheckBox>(dialog, "beep")->setChecked(false);
  child<QCheckBox>(dialog, "flash")->setChecked(true);
  child<QCheckBox>(dialog, "soundOn")->setChecked(false);
  child<QLineEdit>(dialog, "quitReason")->setText(QString::fromUtf8("iki rytojaus ąčę"));
  child<QPushButton>(dialog, "okButton")->click();
  EXPECT_FALSE(dialog->isVisible());

  const files::Settings disk = settingsOnDisk();
  EXPECT_EQ(disk.pauseMsSetting, 17);
  EXPECT_EQ(disk.stepsPerFrameSetting, 250);
  EXPECT_EQ(disk.observerKickSeconds, 45);
  EXPECT_EQ(disk.tournamentRefreshSeconds, 30);  // 1..29 are raised to 30
  EXPECT_EQ(disk.turnNotify, 3);                 // flash only
  EXPECT_EQ(disk.soundOn, 0);
  // The text is typed as UTF-8 but stored with one byte for each letter, so the three Lithuanian
  // letters at the end take three bytes.
  EXPECT_EQ(disk.quitReason, "iki rytojaus \xE0\xE8\xE6");  // Windows-1257
  // The shot loop takes the drawing values at once.
  EXPECT_EQ(lobby_->tableWindow()->tableState().pauseMs, 17);
  EXPECT_EQ(lobby_->tableWindow()->tableState().stepsPerFrame, 250);
}

TEST_F(DialogTest, SettingsCancelLeavesFileAndRecordUnchanged) {
  const std::string before = slurp(home_ / "settings.cfg");
  // settings() gives access to the live record, so a copy is needed to have something to compare
  // with after the dialog closes.
  const files::Settings recordBefore = lobby_->settings();
  SettingsDialog* dialog = lobby_->settingsDialog();
  dialog->openDialog();
  // 29 and 499 lie just inside the ranges of the boxes, so they are taken as typed and not
  // clamped.
  child<QSpinBox>(dialog, "pauseMs")->setValue(29);
  child<QSpinBox>(dialog, "stepsPerFrame")->setValue(499);
  child<QPushButton>(dialog, "cancelButton")->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(slurp(home_ / "settings.cfg"), before);
  EXPECT_EQ(lobby_->settings(), recordBefore);
  // Opening again shows the stored values, not the abandoned edits.
  dialog->openDialog();
  EXPECT_EQ(child<QSpinBox>(dialog, "pauseMs")->value(), recordBefore.pauseMsSetting);
  dialog->reject();
}

TEST_F(DialogTest, SettingsRangesAndDependentControls) {
  SettingsDialog* dialog = lobby_->settingsDialog();
  dialog->openDialog();
  // setValue() clamps to these limits without a word, so the other tests depend on them when they
  // set a value and expect it back.
  const struct {
    const char* name;
    int low, high;
  } ranges[] = {{"pauseMs", 0, 30}, {"stepsPerFrame", 1, 500}, {"observerKickSeconds", 1, 60},
                {"tournamentRefresh", 0, 3600}};
  for (const auto& r : ranges) {
    auto* box = child<QSpinBox>(dialog, r.name);
    EXPECT_EQ(box->minimum(), r.low) << r.name;
    EXPECT_EQ(box->maximum(), r.high) << r.name;
  }
  // The kick time has no use when observers are not let in, so its box must follow the check box
  // in both directions while the dialog is open.
  auto* noObservers = child<QCheckBox>(dialog, "noObservers");
  noObservers->setChecked(true);
  EXPECT_FALSE(child<QSpinBox>(dialog, "observerKickSeconds")->isEnabled());
  noObservers->setChecked(false);
  EXPECT_TRUE(child<QSpinBox>(dialog, "observerKickSeconds")->isEnabled());
  dialog->reject();
}

TEST_F(DialogTest, ProxyAddressIsKeptOnlyWhenProxyIsUsed) {
  SettingsDialog* dialog = lobby_->settingsDialog();
  dialog->openDialog();
  child<QCheckBox>(dialog, "useProxy")->setChecked(false);
  EXPECT_FALSE(child<QLineEdit>(dialog, "proxyHost")->isEnabled());
  // A disabled line edit still takes setText(), so the fields do hold an address when the dialog
  // is accepted, and it is the saving that must drop it.
  child<QLineEdit>(dialog, "proxyHost")->setText("proxy.example");
  child<QLineEdit>(dialog, "proxyPort")->setText("3128");
  dialog->accept();
  EXPECT_EQ(settingsOnDisk().proxyHost, "");
  EXPECT_EQ(settingsOnDisk().proxyPort, 0);

  dialog->openDialog();
  child<QCheckBox>(dialog, "useProxy")->setChecked(true);
  child<QLineEdit>(dialog, "proxyHost")->setText("proxy.example");
  // The port field is free text. Something that is no number is stored as 0, while the host beside
  // it is kept.
  child<QLineEdit>(dialog, "proxyPort")->setText("port");
  dialog->accept();
  EXPECT_EQ(settingsOnDisk().useProxy, 1);
  EXPECT_EQ(settingsOnDisk().proxyHost, "proxy.example");
  EXPECT_EQ(settingsOnDisk().proxyPort, 0);  // not a number
}

TEST_F(DialogTest, CalibrationFillsBoxesButSavesOnlyOnOk) {
  SettingsDialog* dialog = lobby_->settingsDialog();
  // A reference to the live record: the values set here are what openDialog() puts in the boxes,
  // and the checks before accept() see whether calibration changed the record.
  files::Settings& s = lobby_->settings();
  s.pauseMsSetting = 20;
  s.stepsPerFrameSetting = 300;
  dialog->openDialog();
  // A budget of 0: the first test shot is too slow, 30 steps per frame and no pause.
  lobby_->tableWindow()->setCalibrationBudget(0);
  child<QPushButton>(dialog, "calibrateButton")->click();
  const int pause = child<QSpinBox>(dialog, "pauseMs")->value();
  const int steps = child<QSpinBox>(dialog, "stepsPerFrame")->value();
  EXPECT_EQ(pause, 0);
  EXPECT_EQ(steps, 30);
  // Calibration runs on the table window but must not leave it showing, as a visible table would
  // also make the next calibration refuse.
  EXPECT_FALSE(lobby_->tableWindow()->isVisible());
  EXPECT_EQ(s.pauseMsSetting, 20);  // not stored before "Gerai"
  EXPECT_EQ(s.stepsPerFrameSetting, 300);
  dialog->accept();
  EXPECT_EQ(settingsOnDisk().pauseMsSetting, pause);
  EXPECT_EQ(settingsOnDisk().stepsPerFrameSetting, steps);

  // Refused while the table window is open.
  lobby_->tableWindow()->show();
  dialog->openDialog();
  child<QPushButton>(dialog, "calibrateButton")->click();
  // The refusal is the only message of the whole test, so the successful calibration before it
  // showed none.
  EXPECT_EQ(shownMessages(), (std::vector<int>{184}));
  dialog->reject();
  lobby_->tableWindow()->hide();
}

TEST_F(DialogTest, IgnoreListDialogEditsTheFile) {
  const std::filesystem::path file = home_ / "ignorelist.txt";
  EXPECT_TRUE(std::filesystem::exists(file));  // made when the dialog is created
  // Written after the dialog was created, so the names can only show up if openDialog() reads the
  // file again.
  spit(file, "anna\r\nbob\r\n");
  IgnoreListDialog* dialog = lobby_->ignoreListDialog();
  dialog->openDialog();
  EXPECT_EQ(dialog->names(), (std::vector<std::string>{"anna", "bob"}));
  // Names are trimmed, and a duplicate or a blank one is dropped. The list is then anna, bob,
  // carl.
  dialog->addName(" carl ");
  dialog->addName("anna");  // already there
  dialog->addName("   ");
  auto* list = child<QListWidget>(dialog, "ignoreNames");
  // Row 0 is anna, so bob and carl are left for the file.
  list->item(0)->setSelected(true);
  child<QPushButton>(dialog, "deleteButton")->click();
  child<QPushButton>(dialog, "okButton")->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(slurp(file), "bob\r\ncarl\r\n");

  dialog->openDialog();
  dialog->addName("dave");
  child<QPushButton>(dialog, "cancelButton")->click();
  // The cancelled "dave" must not reach the file, which is written on OK.
  EXPECT_EQ(slurp(file), "bob\r\ncarl\r\n");
}

TEST_F(DialogTest, AboutBoxShowsVersionInCurrentLanguage) {
  // The last two digits follow the point: 151 gives 1 and 51.
  EXPECT_EQ(versionText(151), "1.51");
  AboutBox* about = lobby_->aboutBox();
  about->openDialog();
  EXPECT_EQ(about->versionLabelText(), "Versija 1.51");
  // The box is open during the switch and has to change its texts without being opened again.
  lobby_->switchLanguage(text::Language::English);
  EXPECT_EQ(about->versionLabelText(), "Version 1.51");
  EXPECT_EQ(about->windowTitle(), "About");
  EXPECT_TRUE(child<QLabel>(about, "mailLink")->text().contains("mailto:"));
  about->accept();
}

TEST(MessageDialogLayout, MinimumSizeAndCentredButtons) {
  // A text of 20 by 13 with one button of 75 by 25 falls under the minimum, so the box gets 150 by
  // 110. The button counts as 80 wide with its gap of 5, which puts it at 2 + 35 = 37, and its top
  // is 110 - 25 - 10 = 75.
  const ui::MessageDialogLayout small = ui::layoutMessageDialog(20, 13, 1, 75, 25);
  EXPECT_EQ(small.width, 150);
  EXPECT_EQ(small.height, 110);
  ASSERT_EQ(small.buttonLeft.size(), 1u);
  EXPECT_EQ(small.buttonLeft[0], 2 + (150 - 80) / 2);
  EXPECT_EQ(small.buttonTop, 110 - 25 - 10);

  // Here the text decides the size: 400 wide gives 480, and 60 high gives 150. The two buttons
  // start 80 apart, the width of 75 plus the gap of 5.
  const ui::MessageDialogLayout wide = ui::layoutMessageDialog(400, 60, 2, 75, 25);
  EXPECT_EQ(wide.width, 480);
  EXPECT_EQ(wide.height, 150);
  EXPECT_EQ(wide.buttonLeft[1] - wide.buttonLeft[0], 80);
}

TEST(MessageDialogTexts, CaptionsAndButtons) {
  EXPECT_EQ(ui::captionMessageFor(ui::DialogIcon::Warning), 114);
  EXPECT_EQ(ui::captionMessageFor(ui::DialogIcon::Confirmation), 117);
  // The order matters as well as the content, since a vector comparison fails if No comes before
  // Yes.
  EXPECT_EQ(ui::buttonsOf(ui::DialogButtons::YesNo), (std::vector<ui::DialogResult>{ui::DialogResult::Yes, ui::DialogResult::No}));
  EXPECT_EQ(ui::buttonMessageFor(ui::DialogResult::No), 119);
  EXPECT_EQ(ui::buttonMessageFor(ui::DialogResult::Ok), 121);
}

TEST(MessageDialogBox, RealBoxReturnsThePressedButton) {
  testing::testApp();
  text::setLanguage(text::Language::English);
  // With an empty hook the real box is shown. The previous hook is kept so that it can be put back
  // afterwards.
  const ui::MessageDialogHook saved = ui::setMessageDialogHook({});
  QString title;
  QSize size;
  // showMessageDialog() blocks in its own event loop, so the press has to be scheduled before the
  // call and runs once that loop is turning.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    // Title and size are copied while the box is open, because the checks run after it has closed.
    title = box->windowTitle();
    size = box->size();
    // The button is found by its English text, where "&" marks the shortcut letter, so the
    // language must be set before the box is built.
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->text() == "&No") b->click();
  });
  const ui::DialogResult pressed = ui::showMessageDialog("Hi", "", ui::DialogIcon::Confirmation, ui::DialogButtons::YesNo);
  ui::setMessageDialogHook(saved);
  EXPECT_EQ(pressed, ui::DialogResult::No);
  EXPECT_EQ(title, "Confirmation");
  EXPECT_GE(size.width(), 150);
  EXPECT_GE(size.height(), 110);
  text::setLanguage(text::Language::Lithuanian);
}

// Enter presses the default button: Yes for a plain question, No for one
// whose Yes destroys something.
TEST(MessageDialogBox, EnterPressesTheDefaultButtonOfAQuestion) {
  testing::testApp();
  const ui::MessageDialogHook saved = ui::setMessageDialogHook({});
  for (const auto& [buttons, expected] :
       {std::pair{ui::DialogButtons::YesNo, ui::DialogResult::Yes},
        std::pair{ui::DialogButtons::YesNoDefaultNo, ui::DialogResult::No}}) {
    // A single-shot timer fires once, so each round needs its own, set before the blocking call.
    QTimer::singleShot(0, [] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      // The key goes to the box and not to a button, so it is the box's default button that
      // answers.
      QTest::keyClick(box, Qt::Key_Return);
    });
    // The number of the button set is printed on failure, to tell which of the two rounds went
    // wrong.
    EXPECT_EQ(ui::showMessageDialog("Sure?", "", ui::DialogIcon::Confirmation, buttons), expected)
        << static_cast<int>(buttons);
  }
  ui::setMessageDialogHook(saved);
}

}  // namespace
}  // namespace qv::lobby
