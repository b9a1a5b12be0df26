/*
 * Translates window captions between Lithuanian and English from fixed tables, one table of text
 * pairs per window class. A lookup first finds the window's rows through captionsOf, then findRow
 * scans them for the exact text in one language, and the matching row supplies the text in the
 * other. Because a window can show the same text more than once, most lookups also take an
 * occurrence number that counts matches from 0 in table order. The translating functions hand back
 * the text they were given when no row matches, so a caption missing from the tables still
 * displays. Nothing here changes at run time.
 */
#include "text/captions.h"

#include <algorithm>

namespace qv::text {
namespace {

// clang-format off
// Game table window
constexpr CaptionPair TForm1Rows[] = {
    {"Iš naujo", "Restart"},
    {"Išeiti", "Exit"},
    {"Siūlyti lygiąsias", "Offer draw"},
    {"Išspirti stebėtojus", "Kick observers"},
    {"Informacija apie priešininką", "Opponent info"},
    {"Pokalbiai", "Chat"},
    {"Peržiūra", "Watching"},
    {"Į partijos pradžia", "Game start"},
    {"Vienu ėjimu atgal", "Previous turn"},
    {"Vienu ėjimu į priekį", "Next turn"},
    {"Į partijos galą", "Game end"},
    {"Atidaryti kitą partiją", "Open another game"},
    {"Atidaryti kitą", "Open game"},
    {"Greitis:", "Speed:"},
    {"Informacija apie partiją", "Game info"},
    {"Smūgio greitis", "Strike speed"},
    {"Is naujo", "Restart"},
    {"Letai", "Slowly"},
    {"Atgal", "Back"},
};

// Lobby window
constexpr CaptionPair TForm3Rows[] = {
    {"Ignoravimas", "Ignore"},
    {"Ignoruoti žaidėją", "Ignore player"},
    {"Ištrinti iš ignoruojamų sąrašo", "Delete from ignore list"},
    {"Ignoruojamų sąrašas", "Ignore list"},
    {"Ignoruoti žaidėjus sąraše", "Ignore players in ignore list"},
    {"Rikiuoti žaidėjus pagal vardą", "Sort players by name"},
    {"Rikiuoti žaidėjus pagal reitingą", "Sort players by rating"},
    {"Siūlyti žaisti", "Offer"},
    {"Atsiimti pasiūlymą", "Take back offer"},
    {"Priimti pasiūlymą", "Accept offer"},
    {"Atmesti pasiūlymą", "Refuse offer"},
    {"Kalbėtis privačiai", "Chat"},
    {"Informacija apie žaidėją", "Player info"},
    {"Stebėti kaip žaidžia", "Observe game"},
    {"Siūlo man", "Offers to me"},
    {"Siūlau aš", "My offers"},
    {"Kita", "Other"},
    {"Priežastis:", "Reason:"},
    {"Nuo:", "From:"},
    {"Iki:", "To:"},
    {"Nenoriu pasiūlymų", "Refuse all offers"},
    {"šiaip", "no reason"},
    {"Reitingų filtras:", "Rating filter:"},
    {"Prisijungti/atsijungti", "Connect/disconnect"},
    {"Treniruotė", "Practice"},
    {"Peržiūrėti žaistas partijas", "Watch played games"},
    {"Nustatymai", "Settings"},
    {"Žaidimo taisyklės", "Game rules"},
    {"Išeiti", "Exit"},
    {"Jungtis kitais parametrais/registruotis", "Reconnect using different login/register"},
    {"Quorvanta puslapis internete", "Quorvanta website"},
    {"Dalyvauti turnyre", "Participate in tournament"},
    {"Žaidimas", "Game"},
    {"Jungtis/registruotis...", "Connect/Register..."},
    {"Greitas jungimasis", "Quick connect"},
    {"Atsijungti", "Disconnect"},
    {"Treniruotė", "Practice"},
    {"Pulas-8", "Pool-8"},
    {"Snukeris", "Snooker"},
    {"Prieš kompiuterį", "Against the computer"},
    {"Peržiūrėti partijas...", "Watch games..."},
    {"Išeiti", "Exit"},
    {"Turnyrai", "Tournaments"},
    {"Dalyvauti/stebėti...", "Participate/observe..."},
    {"Pageidauti...", "Vote..."},
    {"Rengti...", "Organize..."},
    {"Nustatymai", "Settings"},
    {"Nustatymai...", "Settings..."},
    {"Asmeninė informacija...", "Personal info..."},
    {"Vaizdavimas", "Drawing"},
    {"paprastas", "Simple"},
    {"Pagalba", "Help"},
    {"Trumpos taisyklės", "Short rules"},
    {"Turnyrai", "Tournaments"},
    {"Apie", "About"},
    // Lobby practice menu (second pair of game names)
    {"Pulas-8", "Pool-8"},
    {"Snukeris", "Snooker"},
};

// Connect dialog
constexpr CaptionPair TForm4Rows[] = {
    {"Jungimasis/registracija", "Connect/register"},
    {"Pagalba", "Help"},
    {"Naujų žaidėjų registracija", "New player registration"},
    {"Vardas:", "Nickname:"},
    {"Slaptažodis(du kartus):", "Password(twice):"},
    {"Registruotis", "Register"},
    {"Ištrina žaidėją iš duomenų bazės", "Deletes player from database"},
    {"Ištrinti", "Delete"},
    {"Jungimasis", "Connect"},
    {"Vardas:", "Nickname:"},
    {"Slaptažodis:", "Password:"},
    {"Alternatyvus serveris:", "Alternative server:"},
    {"Registracija >>", "Registration >>"},
    {"Prisijungti", "Connect"},
    {"Prisiminti", "Remember"},
    {"Žaidimo tipas", "Game type"},
    {"pulas-8", "pool-8"},
    {"snukeris", "snooker"},
};

// Saved-games browser
constexpr CaptionPair TForm5Rows[] = {
    {"Partijų peržiūra", "Game watching"},
    {"kelias", "path"},
    {"Parinkti žaistų partijų katalogą", "Choose played games directory"},
    {"Informacija apie žaidimą:", "Game info:"},
    {"Peržiūrėti", "Watch"},
    {"Uždaryti", "Close"},
};

// Settings dialog
constexpr CaptionPair TForm6Rows[] = {
    {"Nustatymai", "Settings"},
    {"Piešimas", "Drawing"},
    {"Smūgio trukmė(pauzė tarp kadrų):", "Strike duration(pause between frames):"},
    {"Piešti vaizdą kas ", "Draw scene every "},
    {"Nustatyti automatiškai", "determine automatically"},
    {"kadrus", "frames"},
    {"OpenGL atspindžiai", "OpenGL reflections"},
    {"Išsaugoti", "Save"},
    {"Nieko", "Nothing"},
    {"Žaistas partijas", "Games played"},
    {"Partijas ir pokalbius", "Games and chat"},
    {"Kai mano ėjimas ir langas neaktyvus", "Do when my turn and window inactive"},
    {"Pyptelėti", "Beep"},
    {"Mirgtelėti žaidimo langą", "Flash game window"},
    {"Aktyvuoti žaidimo langą", "Activate game window"},
    {"Mano žaidimo stebėtojai", "My game observers"},
    {"Išspirti stebėtojus jei neaktyvūs", "Kick observers if inactive for"},
    {"sekundžių", "seconds"},
    {"Neleidžiu stebėtojams stebėti", "Disable observing(not allowed)"},
    {"Po žaidimo parodyti statistiką", "Show game statistics after game"},
    {"Ryšys", "Connection"},
    {"Išėjimo priežastis:", "Quit reason:"},
    {"Prisijungti paleidus programą", "Connect on program startup"},
    {"ate", "bye"},
    {"Pranešimai", "Messages"},
    {"Įeina, išeina", "Joins, quits"},
    {"Pradeda žaisti, baigia žaisti", "Starts game, finishes game"},
    {"Siūlo, nesutinka, siūlau, nesutinku", "Offers, refuses, I offer, I refuse"},
    {"Įspėti apie naują versiją dialogu", "Pop-up new version dialog"},
    {"Rodyti paaiškinimus virš objektų", "Show hints over objects"},
    {"Žaidimo garsai", "Game sounds"},
    {"Gerai", "OK"},
    {"Atšaukti", "Cancel"},
    {"HTTP proxy serveris", "HTTP proxy server"},
    {"Adresas:", "Address:"},
    {"Portas:", "Port:"},
    {"Naudoti HTTP proxy serverį", "Use HTTP proxy server"},
    {"Turnyrai", "Tournaments"},
    {"Automatiškai atnaujinti turnyrą,", "Automatically refresh"},
    {"kuriame aš dalyvauju, kas", "tournament every"},
    {"sek. (0 - neatnaujinti)", "secs. (0 - never)"},
    {"Rodyti informacinius pranešimus", "Show tournament messages"},
    // Kept in Lithuanian in both languages on purpose.
    {"Greitas piešimas(lėtiems komp.)", "Greitas piešimas(lėtiems komp.)"},
};

// Player information window
constexpr CaptionPair TForm7Rows[] = {
    {"Peržiūrėti nuotrauką", "Watch photo"},
    {"Komentaras:", "Comment:"},
    {"Reitingas:", "Rating:"},
    {"Laimėta-pralaimėta", "Win-loss"},
    {"Paskutinis žaidimas:", "Last game:"},
    {"Laimėjimo serija:", "Streak:"},
    {"Registracija:", "Registration:"},
    {"Pataikyta-mušta:", "Potted-strikes:"},
    {"Pataikymas", "Pot ratio"},
    {"Vardas:", "Name:"},
    {"Amžius:", "Age:"},
    {"Vietovė:", "Location:"},
    {"Laimėjimo %:", "Winning %:"},
    {"Žaidėjo duomenys", "Player info"},
    {"Asmeninė informacija", "Personal info"},
    {"Nuotrauka:", "Photo:"},
    {"Rutulių balansas:", "Ball balance:"},
    {"Laimėta-pralaimėta turnyre:", "Win-loss in tournaments:"},
    {"Laimėta turnyrų:", "Tournaments won:"},
    {"Turnyrų informacija", "Tournament info"},
    {"Uždaryti", "Close"},
};

// Personal information editor
constexpr CaptionPair TForm8Rows[] = {
    {"Asmeninės informacijos redagavimas", "Edit personal info"},
    {"Išsiunčia norimą nuotrauką", "Sends selected photo and attaches to personal info"},
    {"Išsiųsti", "Send"},
    {"Ištrina nuotrauką", "Deletes photo"},
    {"Ištrinti", "Delete"},
    {"Peržiūrėti nuotrauką", "Watch photo"},
    {"Peržiūrėti", "Watch"},
    {"Vardas:", "Name:"},
    {"Amžius", "Age:"},
    {"Vietovė", "Place:"},
    {"Komentaras:", "Comment:"},
    {"Nuotrauka", "Photo"},
    {"Išsaugoja įvestus duomenis", "Saves edited data"},
    {"Išsaugoti", "Save"},
    {"Uždaryti", "Close"},
};

// About box
constexpr CaptionPair TForm9Rows[] = {
    {"Apie", "About"},
    {"Gerai", "OK"},
    {"Versija", "Version"},
    {"El. paštas:", "E-mail:"},
    {"Internete:", "Web site:"},
};

// Tournament list window
constexpr CaptionPair TForm11Rows[] = {
    {"rodyti viską", "show all"},
    {"trn rengėją", "trn organizer"},
    {"trn dalyvį", "trn participator"},
    {"Turnyrai", "Tournaments"},
    {"Turnyro dalyviai:", "Players in tournament:"},
    {"Serverio laikas:", "Server time:"},
    {"Rodyti maks.", "Show max"},
    {"Ieškoti pagal:", "Search criteria:"},
    {"Ieškoma frazė:", "Search phrase:"},
    {"turnyrų", "tournaments"},
    {"Turnyro schema:", "Tournament scheme:"},
    {"Rengėjas", "Organizer"},
    {"Pavadinimas", "Title"},
    {"Komandų sk.", "Teams"},
    {"Žaid. sk. komandoj", "Players in team "},
    {"Slaptažodis?", "Password?"},
    {"Pergalių sk. raunde", "Wins to qualify round"},
    {"Raundo trukmė", "Round time"},
    {"Reitingų filtras", "Rating filter"},
    {"Starto laikas", "Start time"},
    {"Būsena", "Status"},
    {"Sukūrimo laikas", "Creation time"},
    {"Komentaras", "Comment"},
    {"Turnyro informacija", "Tournament info"},
    {"Registruoti kom.", "Register team"},
    {"Registruoti žaid.", "Register player"},
    {"Atnaujinti sąrašą", "Refresh list"},
    {"Trinti mano kom.", "Del my team"},
    {"Trinti mano žaid.", "Del my player"},
    {"Trn pokalbiai", "Trn chat"},
    {"Piešti sumažintą", "Stretch"},
    {"Atnaujinti", "Refresh"},
    {"Piešti turnyro schemą", "Draw tournament scheme"},
};

// Tournament participation window
constexpr CaptionPair TForm12Rows[] = {
    {"Dalyvavimas", "Participation"},
    {"Schema", "Scheme"},
    {"Pokalbiai", "Chat"},
    {"Siūlyti žaisti", "Offer"},
    {"Atsiimti pasiūlymą", "Take back offer"},
    {"Priimti pasiūlymą", "Accept offer"},
    {"Atmesti pasiūlymą", "Refuse offer"},
    {"Informacija apie žaidėją", "Player info"},
    {"Rikiuoti žaidėjus pagal vardą", "Sort players by name"},
    {"Rikiuoti žaidėjus pagal reitingą", "Sort players by rating"},
    {"Stebėti kaip žaidžia", "Observe game"},
    {"Siūlo man", "Offers to me"},
    {"Siūlau aš", "My offers"},
    {"Parametrai", "Parameters"},
    {"Serverio laikas:", "Server time:"},
    {"Turnyro dalyviai", "Players in tournament"},
    {"Oponentai:", "Opponents:"},
    {"Turnyro informacija", "Tournament info"},
    {"Atnaujinti", "Refresh"},
    {"Rodyti tik mano", "Only my opponents"},
};

// Tournament create/edit window
constexpr CaptionPair TForm13Rows[] = {
    {"Turnyro pavadinimas:", "Tournament title:"},
    {"Komentaras:", "Comment:"},
    {"Komandų skaičius turnyre:", "Teams in tournament:"},
    {"Trn prisijungimo slaptažodis:", "Trn entering password:"},
    {"Žaidėjų skaičius komandoj:", "Players in team:"},
    {"Iki kiek pergalių raundas:", "Wins need to qualify round:"},
    {"Komandų porų sudarymas 1-am raunde:", "Teams seeding in 1st round:"},
    {"Priešininkų parinkimas tarp komandų:", "Opponent pairs formation:"},
    {"Reitingų filtras:", "Rating filter:"},
    {"Nuo:", "From:"},
    {"Iki:", "To:"},
    {"Komandų atranka į turnyrą:", "Teams selection to tournament:"},
    {"Lygiųjų tarp komandų atveju, lemiamą žaidžia:", "When draw, decider is played by:"},
    {"Laikas raundui(minutėm):", "Round time(minutes):"},
    {"(palikti tuščią jei nėra)", "(leave empty if not present)"},
    {"(1-jei nekomandinis turnyras)", "(1-if not team tournament)"},
    {"Sukurti", "Create"},
    {"Pavadinimas", "Title"},
    {"Komentaras", "Comment"},
    {"Pagal reitingą", "By rating"},
    {"Atsitiktinis", "Random"},
    {"Pagal reg. eiliškumą", "By registration time"},
    {"Žaidžiama lygiagrečiai", "Parallel"},
    {"Kiekvienas žaidžia su kiekvienu", "Everyone plays everyone"},
    {"Tarp pirmų spėjusių užsireg.", "Among registered on time"},
    {"Tarp visų užsireg. komandų", "Among all registered"},
    {"Komandos kapitonas(1-as žaidėjas)", "Team captain(1st team player)"},
    {"Atsitiktinis komandos žaidėjas", "Random team player"},
    {"Geriausias raundo žaidėjas", "Best round player in team"},
    {"Atšaukti", "Cancel"},
    {"Turnyro starto sąlygos(bent viena būtina):", "Tournament start conditions(at least one):"},
    {"arba", "or"},
    {"Susirinkus reikiamam komandų skaičiui", "required team number"},
    {"Atėjus turnyro starto laikui", "at start time"},
    {"Pakeisti", "Change"},
    {"Laikas", "Time"},
    {"Einamasis serverio laikas:", "Current server time:"},
    {"Pradžia už:", "Begins in:"},
    {"Starto laikas:", "Start time:"},
    {"Turnyro būsena", "Tournament status"},
    {"Turnyro Id:", "Tournament ID:"},
};

// Tournament organising window
constexpr CaptionPair TForm14Rows[] = {
    {"Rengimas", "Organizing"},
    {"Mano turnyrai", "My tournaments"},
    {"Mano rengiami turnyrai", "My tournaments"},
    {"Serverio laikas:", "Server time:"},
    {"Komentaras:", "Comment:"},
    {"Atnaujinti sąraša", "Refresh list"},
    {"Redaguoti", "Edit"},
    {"Pradėti", "Start"},
    {"Ištrinti", "Delete"},
    {"Sukurti naują", "Create new"},
    {"Trn pokalbiai", "Trn chat"},
    {"Skelbti viešai", "Announce"},
    {"Turnyro informacija", "Tournament info"},
    {"Turnyro dalyviai", "Players in tournament"},
    {"Ištrinti", "Delete"},
    {"Pravesti kom.", "Lead team"},
    {"Rašyti rez.", "Change score"},
    {"Baigti raundą", "Finish round"},
    {"Reportuoti laim.", "Report win"},
    {"Atnaujinti", "Refresh"},
    {"Oponentai", "Opponents"},
    {"Schema", "Scheme"},
    {"Pokalbiai", "Chat"},
    {"Informacija apie žaidėją", "Player info"},
    {"Stebėti kaip žaidžia", "Observe game"},
    {"Rikiuoti žaidėjus pagal vardą", "Sort players by name"},
    {"Rikiuoti žaidėjus pagal reitingą", "Sort players by rating"},
};

// Team creation / player registration dialog
constexpr CaptionPair TForm15Rows[] = {
    {"Žaidėjo registracija", "Player registration"},
    {"Turnyro slaptažodis:", "Tournament password:"},
    {"Komandos pavadinimas:", "Team title:"},
    {"Komandos slaptažodis:", "Team password:"},
    {"(palikti tuščią jei nėra)", "(leave empty if not present)"},
    {"Gerai", "OK"},
    {"Komandos kūrimas", "Team creation"},
    {"Komandos pavadinimas:", "Team title:"},
    {"Komandos slaptažodis(nebūtinas):", "Team password(not obligatory):"},
    {"Turnyro slaptažodis:", "Tournament password:"},
    {"(palikti tuščią jei nėra)", "(leave empty if not present)"},
    {"Gerai", "OK"},
    {"Atšaukti", "Cancel"},
};

// Score change / manual report dialog
constexpr CaptionPair TForm16Rows[] = {
    {"Rezultato keitimas", "Change score"},
    {"priešininkas:", "opponent:"},
    {"Keisti", "Change"},
    {"Reportavimas", "Report"},
    {"priešininkas:", "opponent:"},
    {"Reportuoti", "Report"},
    {"Atšaukti", "Cancel"},
};

// Ignore-list dialog
constexpr CaptionPair TForm18Rows[] = {
    {"Ignoruojamų sąrašas", "Ignore list"},
    {"Trinti", "Delete"},
    {"Gerai", "OK"},
    {"Atšaukti", "Cancel"},
};

// A row table can be reached only through its entry here. Class names are matched exactly and the
// first match wins, so each must appear once. The order of entries matters to the captionFor
// overload that takes no window: it returns the first hit, so moving an entry can change its
// answer for a text that two windows translate differently. Row order inside a table matters as
// well, since captionRow returns positions and occurrence numbers count from the top; a duplicate
// inserted above an existing row shifts the occurrences after it.
constexpr WindowCaptions Windows[] = {
    {"TForm1", TForm1Rows},
    {"TForm3", TForm3Rows},
    {"TForm4", TForm4Rows},
    {"TForm5", TForm5Rows},
    {"TForm6", TForm6Rows},
    {"TForm7", TForm7Rows},
    {"TForm8", TForm8Rows},
    {"TForm9", TForm9Rows},
    {"TForm11", TForm11Rows},
    {"TForm12", TForm12Rows},
    {"TForm13", TForm13Rows},
    {"TForm14", TForm14Rows},
    {"TForm15", TForm15Rows},
    {"TForm16", TForm16Rows},
    {"TForm18", TForm18Rows},
};
// clang-format on

// The occurrence-th row of `rows` whose text in `lang` is `text`; -1 if none.
int findRow(std::span<const CaptionPair> rows, Language lang, std::string_view text,
            int occurrence) {
  // A negative occurrence can match nothing, because seen starts at 0 and only grows. Returning
  // here gives the same -1 without scanning the table.
  if (occurrence < 0) return -1;
  int seen = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The comparison is exact, so case, accents, punctuation and trailing spaces all count.
    // "Pulas-8" does not find "pulas-8", "Nustatymai" does not find "Nustatymai...", and "Piešti
    // vaizdą kas " needs its final space. Callers must pass the text just as the table spells it.
    if (rows[i].in(lang) != text) continue;
    // Tested before seen is raised, which makes occurrence zero-based. In the TForm3 rows
    // "Treniruotė" stands at indexes 24 and 36: occurrence 0 returns 24, while occurrence 1 passes
    // the first match, raises seen to 1 and returns 36.
    if (seen == occurrence) return static_cast<int>(i);
    ++seen;
  }
  // Reached when the text is absent, when it occurs too few times (occurrence 2 of "Treniruotė" in
  // TForm3) and when rows is empty. Callers cannot tell these cases apart.
  return -1;
}

}  // namespace

// Hands out a view of the static table itself, in table order, so it stays valid for the whole run
// and costs no copy.
std::span<const WindowCaptions> captionWindows() { return Windows; }

// The common first step of the lookups that name a window. The span refers to the static rows, so
// indexes from captionRow can be used directly on it.
std::span<const CaptionPair> captionsOf(std::string_view windowClass) {
  const auto it = std::find_if(std::begin(Windows), std::end(Windows),
                               [&](const WindowCaptions& w) { return w.windowClass == windowClass; });
  // An unknown class, such as "TForm2", yields an empty span and no error. findRow then returns -1
  // for any text, and the callers take their normal not-found path without a separate check.
  if (it == std::end(Windows)) return {};
  return it->rows;
}

// Gives the position of a caption and not its text, so one search can serve several languages: the
// index stays the same whichever language is then read from the row. The result is -1 when nothing
// matches and must be checked before it is used as an index, since converting -1 to an unsigned
// type gives a huge value.
int captionRow(std::string_view windowClass, std::string_view lithuanianText, int occurrence) {
  return findRow(captionsOf(windowClass), Language::Lithuanian, lithuanianText, occurrence);
}

// The Lithuanian text is the key whatever language is wanted, so a caller must keep the Lithuanian
// caption and not pass in one that has already been translated. For example, "Vardas:" in TForm4
// gives "Nickname:" in English, but in TForm7 it gives "Name:", which is why the window is part of
// the lookup. When lang is Lithuanian the answer equals the key, found or not.
std::string_view captionFor(Language lang, std::string_view windowClass,
                            std::string_view lithuanianText, int occurrence) {
  const auto rows = captionsOf(windowClass);
  const int row = findRow(rows, Language::Lithuanian, lithuanianText, occurrence);
  // The fallback is the caller's own view, not a copy, so it lives only as long as the text behind
  // the argument. A found caption comes from the static tables instead. Code that keeps the result
  // must allow for the shorter of the two lifetimes.
  if (row < 0) return lithuanianText;
  // The cast is valid only because negative rows have already returned above.
  return rows[static_cast<std::size_t>(row)].in(lang);
}

// For callers that have no window at hand. It tries the windows in table order and takes the first
// row that matches, so a text with several translations gets the one from the earliest window:
// "Vardas:" gives "Nickname:" from TForm4, never the "Name:" of TForm7. Where that difference
// matters, use the overload that takes a window class.
std::string_view captionFor(Language lang, std::string_view lithuanianText) {
  for (const auto& window : Windows) {
    // Occurrence is fixed at 0, so a later duplicate within a window is never chosen, and the
    // search moves to the next window only when this one has no match at all.
    const int row = findRow(window.rows, Language::Lithuanian, lithuanianText, 0);
    if (row >= 0) return window.rows[static_cast<std::size_t>(row)].in(lang);
  }
  // Reached only after every window has been searched. As in the other overload, the result is the
  // caller's own view of the text.
  return lithuanianText;
}

// The reverse of captionFor: from an English caption back to the Lithuanian one, which the other
// lookups need as their key. A caption already in Lithuanian normally matches no English text and
// comes back unchanged.
std::string_view designedCaption(std::string_view windowClass, std::string_view englishText,
                                 int occurrence) {
  const auto rows = captionsOf(windowClass);
  // Here occurrence counts equal English texts, and these can belong to different Lithuanian ones.
  // In TForm1 "Restart" is the English of both "Iš naujo" and "Is naujo", so occurrence 0 gives
  // the first and occurrence 1 the second, although each is occurrence 0 when searched in
  // Lithuanian. An occurrence number must therefore not be carried from one direction of lookup to
  // the other.
  const int row = findRow(rows, Language::English, englishText, occurrence);
  // Returning the input means an unmatched text cannot be told from a row whose two languages are
  // the same, such as the last row of TForm6. A caller that needs to know must search the rows
  // itself.
  if (row < 0) return englishText;
  return rows[static_cast<std::size_t>(row)].lithuanian;
}

}  // namespace qv::text
