// The player information window, the personal information editor and the
// photo viewer against the real reference service.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <map>

#include "jpeg_samples.h"
#include "text/ui/qt_text.h"
#include "web/player_info.h"
#include "web/ui/account_session.h"
#include "web/upload_form.h"
#include "web/ui/photo_window.h"
#include "web/ui/player_info_window.h"
#include "web/ui/profile_editor.h"
#include "web/ui/wait_box.h"
#include "web_ui_fixture.h"

namespace qv::web::testing {
namespace {

// Drives the player information window, the personal information editor and the photo viewer as
// real widgets, then checks the outcome on the service itself. SetUp registers a fresh player and
// keeps the credentials in session_; info and editor build the window under test over the normal
// link or an unreachable one. Tests act through child widgets found by object name, read the
// dialogs from requests_ and shownMessages, and set answer_ to choose a reply. Both windows
// disable the lobby while open, so its enabled state shows whether they let go of it. readRecord
// and photoOnService look past the windows at what was stored.
class PhotoWindowsTest : public WebUiTest {
 protected:
  void SetUp() override {
    // The base fixture is set up before anything here uses its link_.
    WebUiTest::SetUp();
    lobby_ = std::make_unique<QWidget>();
    lobby_->show();
    // The wait box disables and re-enables the lobby, as in the program.
    setWaitBoxMainWindow(lobby_.get());
    session_.loggedIn = true;
    session_.name = uniqueName("foto");
    session_.password = "pw1";
    registerPlayer(*link_, session_.name, session_.password);
  }
  void TearDown() override {
    // Teardown runs from the dependants to the lobby. The windows were constructed with lobby_,
    // and a QWidget parent deletes its children, so they must be gone before it; otherwise their
    // unique_ptrs could delete them a second time.
    closePhotoWindow();
    info_.reset();
    editor_.reset();
    // The wait box was given a raw pointer to the lobby, so it is cleared before the lobby is
    // destroyed.
    setWaitBoxMainWindow(nullptr);
    lobby_.reset();
    WebUiTest::TearDown();
  }

  // A second call destroys the earlier window once the new one is built, so references from a
  // previous call must not be used after it.
  PlayerInfoWindow& info(ServiceLink& link) {
    info_ = std::make_unique<PlayerInfoWindow>(link, lobby_.get());
    return *info_;
  }
  PlayerInfoWindow& info() { return info(*link_); }
  // session_ is passed as it stands, so a test that wants other credentials changes them before
  // calling this.
  ProfileEditor& editor(ServiceLink& link) {
    editor_ = std::make_unique<ProfileEditor>(link, session_, lobby_.get());
    return *editor_;
  }
  ProfileEditor& editor() { return editor(*link_); }

  // Writes fields of the own record straight through the link.
  void writeOwnFields(const std::map<int, std::string>& fields) {
    // The write sends the whole record, so it starts from the stored one; fields that are not
    // named in the map keep their values.
    PlayerRecord record = readRecord(*link_, session_.name);
    for (const auto& [k, value] : fields) record.at(k) = value;
    // A fatal assertion in a helper returns from the helper alone, so the test body carries on
    // after a refused write.
    ASSERT_EQ(link_->serviceGet(link_->urls().playerScript +
                                writeQuery(session_.name, session_.password, formatPlayerRecord(record))),
              "PR0");
  }

  std::filesystem::path fileWith(const std::string& bytes, const std::string& fileName) {
    const std::filesystem::path path = home_ / fileName;
    test::spit(path, bytes);
    return path;
  }
  // A real photo whose size the editor and the upload both accept.
  std::filesystem::path photoFile(int width, int height) {
    // The noise raises the file size towards the upload minimum, which a smooth gradient of this
    // size might miss.
    const std::string jpeg = makeJpeg(width, height, JCS_RGB, true);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_GE(jpeg.size(), UploadMinBytes);
    EXPECT_LE(jpeg.size(), PhotoMaxBytes);
    return fileWith(jpeg, "photo.jpg");
  }
  // Fetches the photo file itself, independently of the record's photo flag, so tests can check
  // that the two agree.
  bool photoOnService(const std::string& name) {
    return link_->fetchQuietly(link_->urls().photoFile(name)).has_value();
  }

  QString labelText(QWidget& window, const char* name) { return child<QLabel>(window, name)->text(); }
  bool buttonEnabled(QWidget& window, const char* name) { return child<QPushButton>(window, name)->isEnabled(); }
  static QString message(int index) { return ui::messageText(index); }

  AccountSession session_;
  // Declared before the two windows because members are destroyed in reverse order: the lobby goes
  // last even without TearDown.
  std::unique_ptr<QWidget> lobby_;
  std::unique_ptr<PlayerInfoWindow> info_;
  std::unique_ptr<ProfileEditor> editor_;
};

// Object names of the labels that hold figures and texts, not captions. The same list checks that
// they are empty without data and that they share one column, so a new value label belongs here
// too.
constexpr const char* ValueLabels[] = {
    "ratingValue",       "winPercentValue",        "balanceValue",        "wonLostValue",
    "accuracyValue",     "pottedShotsValue",       "streakValue",         "lastGameValue",
    "registrationValue", "tournamentWonLostValue", "tournamentsWonValue", "personNameValue",
    "ageValue",          "placeValue",             "commentValue",        "photoValue"};

TEST_F(PhotoWindowsTest, InformationForAnUnknownNameOpensEmpty) {
  PlayerInfoWindow& window = info();
  window.showInformation("nobodyknown^1500_", nullptr);
  EXPECT_TRUE(window.isVisible());
  // Of "nobodyknown^1500_" just the part before "^" is taken as the player's name.
  EXPECT_EQ(window.windowTitle(), "nobodyknown");
  EXPECT_EQ(currentWaitBox(), nullptr);
  EXPECT_FALSE(window.hasData());
  for (const char* name : ValueLabels) EXPECT_TRUE(labelText(window, name).isEmpty()) << name;
  EXPECT_FALSE(buttonEnabled(window, "viewPhotoButton"));
  // An unknown name is not treated as an error: the window opens blank and no dialog appears.
  EXPECT_TRUE(requests_.empty());
  // The lobby stays disabled while the window is up, also after the wait box.
  EXPECT_FALSE(lobby_->isEnabled());
  window.close();
  EXPECT_TRUE(lobby_->isEnabled());
}

TEST_F(PhotoWindowsTest, InformationOfANewPlayer) {
  PlayerInfoWindow& window = info();
  window.showInformation(session_.name + "^1500", nullptr);
  ASSERT_TRUE(window.hasData());
  EXPECT_EQ(window.windowTitle(), QString::fromStdString(session_.name));
  EXPECT_EQ(labelText(window, "ratingValue"), "1500");
  // With 0-0 games there is nothing to divide by, so percentage and balance show dashes, whereas
  // accuracy shows 0.000.
  EXPECT_EQ(labelText(window, "winPercentValue"), "------");
  EXPECT_EQ(labelText(window, "balanceValue"), "------");
  EXPECT_EQ(labelText(window, "wonLostValue"), "0-0");
  EXPECT_EQ(labelText(window, "accuracyValue"), "0.000");
  EXPECT_EQ(labelText(window, "streakValue"), "+0");
  EXPECT_EQ(labelText(window, "tournamentWonLostValue"), "-");
  EXPECT_EQ(labelText(window, "tournamentsWonValue"), "-");
  EXPECT_EQ(labelText(window, "photoValue"), message(MsgPhotoAbsent));
  EXPECT_EQ(labelText(window, "balanceCaption"), message(MsgBallBalance));
  EXPECT_FALSE(buttonEnabled(window, "viewPhotoButton"));
  EXPECT_TRUE(requests_.empty());
}

TEST_F(PhotoWindowsTest, InformationOfAnExperiencedPlayer) {
  // The figures are picked so that each derived value comes out exact and can be compared as text.
  writeOwnFields({{field::Rating, "1620"},
                  {field::WonLost, "3-1"},
                  {field::Streak, "[2"},
                  {field::PottedShots, "21-84"},
                  {field::Balance, "-6"},
                  {field::TournamentWonLost, "5-2"},
                  {field::TournamentsWon, "1"},
                  {field::Place, "Kaunas_centras"}});
  PlayerInfoWindow& window = info();
  window.showInformation(session_.name, nullptr);
  EXPECT_EQ(labelText(window, "ratingValue"), "1620");
  // 3 won and 1 lost: 3 / (3 + 1) = 75.000%.
  EXPECT_EQ(labelText(window, "winPercentValue"), "75.000%");
  // The stored balance is a total and the window shows it per game: -6 / 4 = -1.500.
  EXPECT_EQ(labelText(window, "balanceValue"), "-1.500");
  // The second number of "21-84" is the total of shots, not the misses: 21 / 84 = 0.250, while 21
  // / (21 + 84) would give 0.200.
  EXPECT_EQ(labelText(window, "accuracyValue"), "0.250");
  // The record writes the streak's sign as a bracket: "[2" is shown as "+2".
  EXPECT_EQ(labelText(window, "streakValue"), "+2");
  EXPECT_EQ(labelText(window, "tournamentWonLostValue"), "5-2");
  EXPECT_EQ(labelText(window, "tournamentsWonValue"), "1");
  // Underscores stand for spaces in the stored record and are turned back for display.
  EXPECT_EQ(labelText(window, "placeValue"), "Kaunas centras");
}

TEST_F(PhotoWindowsTest, AllFiguresStartAtOneColumnInBothLanguages) {
  // Fills fields that would otherwise show a placeholder, so the columns are measured with real
  // values in them.
  writeOwnFields({{field::TournamentWonLost, "5-2"}, {field::TournamentsWon, "1"}, {field::Age, "33"}});
  PlayerInfoWindow& window = info();
  window.showInformation(session_.name, nullptr);
  for (const text::Language language : {text::Language::English, text::Language::Lithuanian}) {
    SCOPED_TRACE(static_cast<int>(language));
    text::setLanguage(language);
    window.applyLanguage();
    // The layout has to take in the new texts before positions are read; without this the old
    // geometry could be measured.
    QApplication::processEvents();
    // Positions are mapped to the window because labels may sit in different nested widgets. The
    // rating label sets the column that the others must match.
    const int x = child<QLabel>(window, "ratingValue")->mapTo(&window, QPoint(0, 0)).x();
    for (const char* name : ValueLabels)
      EXPECT_EQ(child<QLabel>(window, name)->mapTo(&window, QPoint(0, 0)).x(), x) << name;
    // No caption is cut: each fits left of the figures.
    for (QLabel* caption : window.findChildren<QLabel*>()) {
      // Captions are recognised by their empty object name. balanceCaption is the exception, a
      // caption with a name, so it is let through while the named value labels are skipped.
      if (!caption->objectName().isEmpty() && caption->objectName() != "balanceCaption") continue;
      if (caption->text().isEmpty()) continue;
      // sizeHint is the width the text asks for, not the width it was given, so a caption squeezed
      // by the layout is caught.
      EXPECT_LE(caption->mapTo(&window, QPoint(0, 0)).x() + caption->sizeHint().width(), x)
          << caption->text().toStdString();
    }
  }
}

TEST_F(PhotoWindowsTest, BalanceCaptionFollowsTheGameChoice) {
  // The game is chosen before the window is built. An unknown player is enough, as the caption
  // does not depend on a record.
  link_->setGameChoice(GameChoice::Snooker);
  PlayerInfoWindow& window = info();
  window.showInformation("nobodyknown", nullptr);
  EXPECT_EQ(labelText(window, "balanceCaption"), message(MsgScoreBalance));
}

TEST_F(PhotoWindowsTest, ClosingShowsTheWindowItCameFromAgain) {
  QWidget tableWindow;
  tableWindow.hide();
  PlayerInfoWindow& window = info();
  // The second argument is the window to bring back on closing. The information window lives until
  // TearDown, after this local is gone, so it is closed while the pointer is still valid.
  window.showInformation(session_.name, &tableWindow);
  window.close();
  EXPECT_TRUE(tableWindow.isVisible());
  EXPECT_TRUE(lobby_->isEnabled());
}

TEST_F(PhotoWindowsTest, TwoLineCommentIsStoredWithUnderscoresAndShownWithASpace) {
  ProfileEditor& edit = editor();
  edit.openEditor();
  EXPECT_EQ(edit.windowTitle(), "Edit personal info");
  EXPECT_FALSE(lobby_->isEnabled());
  auto* save = child<QPushButton>(edit, "saveButton");
  // Save follows unsaved edits: it is off on opening, on after typing and off again once stored.
  EXPECT_FALSE(save->isEnabled());
  QTest::keyClicks(child<QLineEdit>(edit, "nameEdit"), "Jonas Jonaitis");
  EXPECT_TRUE(save->isEnabled());
  child<QPlainTextEdit>(edit, "commentMemo")->setPlainText("pirma eilute\nantra");

  EXPECT_TRUE(edit.save());
  EXPECT_FALSE(save->isEnabled());
  // A stored save is confirmed, and only then.
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgPersonalInfoSaved});
  EXPECT_EQ(requests_.at(0).icon, ui::DialogIcon::Information);
  // Saving does not close the editor, so the lobby stays disabled until edit.close() below.
  EXPECT_FALSE(lobby_->isEnabled());
  const PlayerRecord stored = readRecord(*link_, session_.name);
  EXPECT_EQ(stored.at(field::PersonName), "Jonas_Jonaitis");
  // Boxes left empty are stored as "-", so the record's fields are never blank.
  EXPECT_EQ(stored.at(field::Age), "-");
  EXPECT_EQ(stored.at(field::Place), "-");
  // The space and the line break both become "_", so the break cannot be recovered: the text
  // returns as the single line "pirma eilute antra".
  EXPECT_EQ(stored.at(field::Comment), "pirma_eilute_antra");
  // Fields outside the personal part are written back as read.
  EXPECT_EQ(stored.at(field::Rating), "1500");

  PlayerInfoWindow& window = info();
  window.showInformation(session_.name, nullptr);
  EXPECT_EQ(labelText(window, "commentValue"), "pirma eilute antra");
  EXPECT_EQ(labelText(window, "personNameValue"), "Jonas Jonaitis");
  window.close();

  // Opened again, the editor shows the texts back; "-" is an empty box.
  edit.close();
  EXPECT_TRUE(lobby_->isEnabled());
  edit.openEditor();
  EXPECT_EQ(child<QPlainTextEdit>(edit, "commentMemo")->toPlainText(), "pirma eilute antra");
  EXPECT_EQ(child<QLineEdit>(edit, "nameEdit")->text(), "Jonas Jonaitis");
  EXPECT_EQ(child<QLineEdit>(edit, "ageEdit")->text(), "");
  // Filling the boxes from the record must not count as an edit.
  EXPECT_FALSE(save->isEnabled());
}

TEST_F(PhotoWindowsTest, LanguageSwitchRetitlesBothWindows) {
  PlayerInfoWindow& window = info();
  window.showInformation(session_.name, nullptr);
  ProfileEditor& edit = editor();
  edit.openEditor();
  // Both windows are already open, so the texts must change in place when applyLanguage is called
  // on each.
  text::setLanguage(text::Language::Lithuanian);
  window.applyLanguage();
  edit.applyLanguage();
  EXPECT_EQ(edit.windowTitle(), ui::captionText("Asmeninės informacijos redagavimas"));
  // Texts that depend on state, such as the missing photo, must be rebuilt from that state and not
  // just the fixed captions.
  EXPECT_EQ(labelText(edit, "photoStateLabel"), ui::captionText("Nuotrauka: nėra"));
  EXPECT_EQ(labelText(window, "balanceCaption"), ui::captionText("Rutulių balansas:"));
  EXPECT_EQ(labelText(window, "photoValue"), ui::captionText("nuotraukos nėra"));
  EXPECT_EQ(child<QPushButton>(window, "closeButton")->text(), ui::captionText("Uždaryti"));
}

TEST_F(PhotoWindowsTest, BoxesKeepToTheirLengths) {
  ProfileEditor& edit = editor();
  edit.openEditor();
  auto* name = child<QLineEdit>(edit, "nameEdit");
  QTest::keyClicks(name, QString(25, 'a'));
  EXPECT_EQ(name->text().size(), PersonalLineMaxLength);
  auto* comment = child<QPlainTextEdit>(edit, "commentMemo");
  // setPlainText bypasses the keyboard, so the length limit has to hold for text set by code as
  // well.
  comment->setPlainText(QString(130, 'k'));
  EXPECT_EQ(comment->toPlainText().size(), CommentMaxLength);
  ASSERT_TRUE(edit.save());
  // 130 characters were set and exactly 120 are stored, the same number the box kept.
  EXPECT_EQ(readRecord(*link_, session_.name).at(field::Comment), std::string(120, 'k'));
}

TEST_F(PhotoWindowsTest, ForbiddenCharactersWarnAndChangeNothing) {
  writeOwnFields({{field::Comment, "senas"}});
  // The whole record is kept, so the comparison at the end catches a change in any field, not just
  // the comment.
  const PlayerRecord before = readRecord(*link_, session_.name);
  ProfileEditor& edit = editor();
  edit.openEditor();
  // The tab is in the list because, unlike a space or a line break, it is refused and not turned
  // into an underscore.
  for (const char* typed : {"a|b", "a*b", "a`b", "a#b", "a&b", "a+b", "a<b", "a>b", "a\tb"}) {
    SCOPED_TRACE(typed);
    // Cleared on each pass, so the count of one belongs to this text alone.
    requests_.clear();
    child<QPlainTextEdit>(edit, "commentMemo")->setPlainText(QString::fromLatin1(typed));
    EXPECT_FALSE(edit.save());
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].messageIndex, MsgForbiddenPersonalCharacters);
    EXPECT_EQ(requests_[0].text, text::message(MsgForbiddenPersonalCharacters));
    EXPECT_EQ(requests_[0].icon, ui::DialogIcon::Warning);
    // The edit is still unsaved, so the user can correct it and press Save again.
    EXPECT_TRUE(child<QPushButton>(edit, "saveButton")->isEnabled());
  }
  EXPECT_EQ(readRecord(*link_, session_.name), before);
}

TEST_F(PhotoWindowsTest, AgeTakesWholeYearsWithinTheBounds) {
  ProfileEditor& edit = editor();
  edit.openEditor();
  auto* age = child<QLineEdit>(edit, "ageEdit");
  // The box lets only digits in, at most three.
  QTest::keyClicks(age, "a4b-2.x1 9");
  // The digits typed are 4, 2, 1 and 9; the fourth finds no room. 421 is a legal entry in the box
  // though no legal age, as the range is checked on saving.
  EXPECT_EQ(age->text(), "421");
  age->clear();

  // The bounds are inclusive: 4 and 121 are refused, 5 and 120 are saved. An empty age is also
  // accepted.
  struct Case {
    const char* typed;
    bool saved;
  };
  // Set directly, as a text stored earlier by another client arrives.
  const Case cases[] = {{"abc", false}, {"4", false}, {"121", false}, {"-5", false},
                        {"120", true},  {"5", true},  {"", true},     {"42", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    requests_.clear();
    age->setText(c.typed);
    // Each case gets its own comment text, so the stored comment tells whether this very save was
    // written.
    child<QPlainTextEdit>(edit, "commentMemo")->setPlainText(QString("apie ") + c.typed);
    EXPECT_EQ(edit.save(), c.saved);
    const PlayerRecord stored = readRecord(*link_, session_.name);
    if (c.saved) {
      EXPECT_EQ(shownMessages(), std::vector<int>{MsgPersonalInfoSaved});
      // An empty box is stored as "-", other ages as typed.
      EXPECT_EQ(stored.at(field::Age), *c.typed ? std::string(c.typed) : std::string("-"));
    } else {
      EXPECT_EQ(shownMessages(), std::vector<int>{MsgAgeOutOfRange});
      EXPECT_EQ(requests_.at(0).text, text::message(MsgAgeOutOfRange, {"5", "120"}));
      // The age is checked before anything is sent: a refused age must keep the valid comment from
      // being stored too.
      EXPECT_NE(stored.at(field::Comment), std::string("apie_") + c.typed);
      EXPECT_TRUE(child<QPushButton>(edit, "saveButton")->isEnabled());
    }
  }
  PlayerInfoWindow& window = info();
  window.showInformation(session_.name, nullptr);
  // Relies on "42" being the last case saved; a saved case added after it changes this figure.
  EXPECT_EQ(labelText(window, "ageValue"), "42");
}

TEST_F(PhotoWindowsTest, RefusedWriteKeepsTheEdits) {
  // A wrong password: the service refuses the write, and the user is told
  // so rather than of a lost connection.
  session_.password = "wrong";
  ProfileEditor& edit = editor();
  // Reading a record takes no password, so opening succeeds and the refusal comes at the save.
  edit.openEditor();
  child<QPlainTextEdit>(edit, "commentMemo")->setPlainText("naujas");
  EXPECT_FALSE(edit.save());
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgWrongLogin});
  EXPECT_TRUE(child<QPushButton>(edit, "saveButton")->isEnabled());
  EXPECT_EQ(readRecord(*link_, session_.name).at(field::Comment), "-");
}

TEST_F(PhotoWindowsTest, PhotoSizesOutsideTheEditorBoundsAreRefused) {
  ProfileEditor& edit = editor();
  edit.openEditor();
  // One byte outside each end: the editor accepts 1000 to 52000 bytes.
  for (const std::size_t bytes : {std::size_t{999}, std::size_t{52001}}) {
    SCOPED_TRACE(bytes);
    requests_.clear();
    std::string content = makeJpeg(8, 8);
    // Resizing gives the exact length while the first bytes remain those of a JPEG, so the size is
    // what gets refused.
    content.resize(bytes, '\0');
    EXPECT_FALSE(edit.sendPhotoFile(fileWith(content, "big.jpg")));
    EXPECT_EQ(shownMessages(), std::vector<int>{MsgPhotoSize});
    EXPECT_EQ(requests_.at(0).icon, ui::DialogIcon::Error);
  }
  // The flag in the record and the file on the service are separate, so both are checked.
  EXPECT_EQ(readRecord(*link_, session_.name).at(field::PhotoFlag), "0");
  EXPECT_FALSE(photoOnService(session_.name));
}

TEST_F(PhotoWindowsTest, PhotoBelowTheUploadMinimumIsNotSentAndNotClaimed) {
  // 1200 bytes pass the editor's bound (1000) but not the upload's (1300):
  // nothing is sent, the service keeps the flag at "0", and the editor says
  // so instead of claiming a photo.
  ProfileEditor& edit = editor();
  edit.openEditor();
  std::string content = makeJpeg(8, 8);
  content.resize(1200, '\0');
  EXPECT_FALSE(edit.sendPhotoFile(fileWith(content, "small.jpg")));
  // This file passed the editor's own check, so the failure is reported as a transfer problem and
  // not as MsgPhotoSize.
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgHttpProblem});
  EXPECT_EQ(readRecord(*link_, session_.name).at(field::PhotoFlag), "0");
  EXPECT_FALSE(photoOnService(session_.name));
  EXPECT_FALSE(edit.photoPresent());
  EXPECT_EQ(labelText(edit, "photoStateLabel"), message(MsgPhotoStateAbsent));
  // Send stays on so that another file can be tried; View stays off because no photo is stored.
  EXPECT_TRUE(buttonEnabled(edit, "sendButton"));
  EXPECT_FALSE(buttonEnabled(edit, "viewButton"));
  EXPECT_EQ(currentWaitBox(), nullptr);
}

TEST_F(PhotoWindowsTest, FileThatIsNotAJpegIsRefusedByTheService) {
  ProfileEditor& edit = editor();
  edit.openEditor();
  // 2000 bytes is above both minimums, so the file is really sent and its content is judged by the
  // service.
  EXPECT_FALSE(edit.sendPhotoFile(fileWith(std::string(2000, 'x'), "fake.jpg")));
  // The service answered: a refusal, not a lost connection.
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgRequestRefused});
  EXPECT_EQ(readRecord(*link_, session_.name).at(field::PhotoFlag), "0");
  EXPECT_EQ(labelText(edit, "photoStateLabel"), message(MsgPhotoStateAbsent));
}

TEST_F(PhotoWindowsTest, SentPhotoIsShownAtItsSizeAndDeleted) {
  ProfileEditor& edit = editor();
  edit.openEditor();
  EXPECT_EQ(labelText(edit, "photoStateLabel"), message(MsgPhotoStateAbsent));
  int chooserCalls = 0;
  const std::filesystem::path photo = photoFile(64, 48);
  // Stands in for the file dialog. It captures locals by reference while the editor lives until
  // TearDown, so it must not be called after the test body ends.
  edit.setFileChooser([&](QWidget*) {
    ++chooserCalls;
    return std::optional<std::filesystem::path>(photo);
  });
  child<QPushButton>(edit, "sendButton")->click();
  EXPECT_EQ(chooserCalls, 1);
  // A successful upload shows no dialog; the label and the buttons are the feedback.
  EXPECT_TRUE(requests_.empty());
  EXPECT_TRUE(edit.photoPresent());
  EXPECT_EQ(labelText(edit, "photoStateLabel"), message(MsgPhotoStatePresent));
  // With a photo stored, Send goes off while View and Delete come on, so replacing a photo means
  // deleting it first.
  EXPECT_FALSE(buttonEnabled(edit, "sendButton"));
  EXPECT_TRUE(buttonEnabled(edit, "viewButton"));
  EXPECT_TRUE(buttonEnabled(edit, "deleteButton"));
  EXPECT_EQ(readRecord(*link_, session_.name).at(field::PhotoFlag), "1");

  // The information window shows it, at exactly the picture's size.
  PlayerInfoWindow& window = info();
  window.showInformation(session_.name, nullptr);
  EXPECT_EQ(labelText(window, "photoValue"), message(MsgPhotoPresent));
  ASSERT_TRUE(buttonEnabled(window, "viewPhotoButton"));
  PhotoWindow* shown = window.viewPhoto();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->size(), QSize(64, 48));
  EXPECT_EQ(shown->image().size(), QSize(64, 48));
  EXPECT_EQ(shown->windowTitle(), QString::fromStdString(session_.name));
  EXPECT_EQ(shown->windowModality(), Qt::ApplicationModal);
  EXPECT_TRUE(shown->isVisible());
  // A QPointer turns null when its object is deleted, which lets the test see the destruction
  // without touching freed memory.
  const QPointer<PhotoWindow> first = shown;
  EXPECT_EQ(currentWaitBox(), nullptr);
  EXPECT_FALSE(lobby_->isEnabled());
  EXPECT_TRUE(requests_.empty());

  // A second view releases the first window.
  QPointer<PhotoWindow> second = window.viewPhoto();
  ASSERT_NE(second, nullptr);
  // From here the raw pointer shown is dangling and must not be used.
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(currentPhotoWindow(), second.data());
  // Closing the information window destroys the photo window.
  window.close();
  EXPECT_EQ(second, nullptr);

  // Declining the confirmation keeps the photo.
  answer_ = ui::DialogResult::No;
  // Answering No makes deletePhoto return false before anything reaches the service.
  EXPECT_FALSE(edit.deletePhoto());
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgConfirmPhotoDelete});
  EXPECT_TRUE(photoOnService(session_.name));

  // Cleared so that the entry at index 0 below is the second confirmation and not the declined
  // one.
  requests_.clear();
  answer_ = ui::DialogResult::Yes;
  EXPECT_TRUE(edit.deletePhoto());
  // The question is the one dialog of a successful deletion; no further message confirms it.
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgConfirmPhotoDelete});
  EXPECT_EQ(requests_.at(0).icon, ui::DialogIcon::Confirmation);
  // No is the default button, so a stray Enter does not delete the photo.
  EXPECT_EQ(requests_.at(0).buttons, ui::DialogButtons::YesNoDefaultNo);
  EXPECT_EQ(readRecord(*link_, session_.name).at(field::PhotoFlag), "0");
  EXPECT_FALSE(photoOnService(session_.name));
  EXPECT_EQ(labelText(edit, "photoStateLabel"), message(MsgPhotoStateAbsent));
  EXPECT_TRUE(buttonEnabled(edit, "sendButton"));
  EXPECT_FALSE(buttonEnabled(edit, "viewButton"));
  EXPECT_FALSE(buttonEnabled(edit, "deleteButton"));
}

TEST_F(PhotoWindowsTest, PhotoThatCannotBeShownGivesMessage190) {
  // No photo stored, and a stored photo that is not a decodable picture.
  EXPECT_EQ(viewPhoto(*link_, session_.name, nullptr), nullptr);
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgPhotoNotReceived});
  EXPECT_EQ(requests_.at(0).icon, ui::DialogIcon::Error);
  // The wait box must be gone after a failure too, not just after a photo is shown.
  EXPECT_EQ(currentWaitBox(), nullptr);

  requests_.clear();
  const std::string jpeg = makeJpeg(64, 48, JCS_RGB, true);
  // The service keeps anything that starts like a JPEG stream.
  const std::string damaged = jpeg.substr(0, jpeg.size() / 2) + std::string(jpeg.size() / 2, '\0');
  ProfileEditor& edit = editor();
  edit.openEditor();
  // Fatal, because the upload has to succeed for the failure below to come from decoding and not
  // from a missing photo.
  ASSERT_TRUE(edit.sendPhotoFile(fileWith(damaged, "damaged.jpg")));
  EXPECT_EQ(edit.viewPhoto(), nullptr);
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgPhotoNotReceived});
  // A picture that fails to decode must leave no empty photo window behind.
  EXPECT_EQ(currentPhotoWindow(), nullptr);
}

TEST_F(PhotoWindowsTest, UnreachableServiceShowsMessage48OnceAndLeavesTheWindowsEmpty) {
  auto offline = makeLink(unreachableServiceRoot());
  PlayerInfoWindow& window = info(*offline);
  window.showInformation(session_.name, nullptr);
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgHttpProblem});
  EXPECT_FALSE(window.hasData());
  EXPECT_TRUE(labelText(window, "ratingValue").isEmpty());
  // Even without data the window is up, so the lobby stays disabled until it is closed.
  EXPECT_FALSE(lobby_->isEnabled());
  window.close();

  requests_.clear();
  ProfileEditor& edit = editor(*offline);
  edit.openEditor();
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgHttpProblem});
  // Nothing was read, so nothing can be saved over the stored texts.
  EXPECT_FALSE(child<QLineEdit>(edit, "nameEdit")->isEnabled());
  EXPECT_FALSE(buttonEnabled(edit, "saveButton"));
  EXPECT_FALSE(buttonEnabled(edit, "sendButton"));
  // Called directly, past the disabled button: save itself must refuse when no record was read.
  EXPECT_FALSE(edit.save());
  // The list still holds the one message from opening, so the refused save added none.
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgHttpProblem});

  // The photo viewer reports its own failure, without message 48.
  requests_.clear();
  EXPECT_EQ(viewPhoto(*offline, session_.name, nullptr), nullptr);
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgPhotoNotReceived});
}

}  // namespace
}  // namespace qv::web::testing
