/*
 * Serves the home and help pages from HTML string literals built into the program, so no file is
 * read at run time. Two lookup functions compare a bare page name exactly, letter case included,
 * and return a view of the matching literal, or nothing for an unknown name. The views refer to
 * constants with static storage, so they stay valid for the whole run and need no lock or set-up
 * call. Links tie the pages together: the home pages point at names helpPage must accept and at
 * ids the help texts must define, so a renamed page or id has to change in both places.
 */
#include "core/help_pages.h"

namespace qv::service {
namespace {

// Being a raw string, this keeps quotes and the backslash in the list of name characters as typed,
// but a closing parenthesis directly followed by a double quote would end it early. The page
// declares UTF-8, so its Lithuanian letters and typographic quotes must reach the browser as UTF-8
// bytes. The heading ids are link targets; without one the browser still opens the page, but at
// the top. Figures such as the 3-character minimum and the 3 shots are plain prose and follow no
// setting, so a changed rule must be edited here in both languages.
constexpr std::string_view RulesPage = R"(<!DOCTYPE html>
<html lang="lt"><head><meta charset="utf-8"><title>Quorvanta – pagalba / help</title></head>
<body>
<h1 id="bendra">Quorvanta: pagalba</h1>
<p>Norint žaisti internetu, reikia vardo žaidimo tarnyboje. Jungimosi lange pasirinkite žaidimą (pulas-8 arba snukeris),
paspauskite „Registracija &gt;&gt;“, įveskite vardą ir du kartus slaptažodį ir spauskite „Registruotis“. Vardas –
bent 3 simboliai: raidės a–z, A–Z, skaitmenys ir - [ ] \ { } _; negali prasidėti skaitmeniu ar „-“ ir baigtis „_“.
Tada įveskite vardą ir slaptažodį ir spauskite „Prisijungti“. Kitą žaidėją pakvieskite žaisti iš sąrašo; laimėjus
reitingas kyla, pralaimėjus – krenta. Reitingas nesikeičia, jei partijoje buvo mažiau nei 3 smūgiai.</p>

<h2 id="pulas">Pulas-8: trumpos taisyklės</h2>
<ul>
<li>Žaidžiama 15 rutulių ir baltu rutuliu. Pradeda iššūkį metęs žaidėjas; per pradinį smūgį baltas rutulys dedamas kairėje stalo dalyje.</li>
<li>Pirmas įmuštas rutulys nustato grupes: vienspalviai (1–7) arba dryžuoti (9–15). Iki tol stalas „atviras“.</li>
<li>Įmušęs savo rutulį be pražangos žaidėjas muša dar kartą; kitaip eilė pereina priešininkui.</li>
<li>Pražanga: pirmiausia paliestas svetimas rutulys arba juodas, kol liko savų; niekas nepaliestas; po prisilietimo
joks rutulys nepasiekė borto ar kišenės; įkristas baltas rutulys. Po pražangos priešininkas baltą rutulį gali padėti bet kur.</li>
<li>Sumušus visus savo grupės rutulius, reikia įmušti juodą (8). Juodas, įmuštas be pražangos ir kai savų nebeliko, laimi partiją;
įmuštas bet kaip kitaip (per pradinį smūgį, atvirame stale, kartu su paskutiniu savo rutuliu ar su pražanga) – pralaimi.</li>
</ul>

<h2 id="snukeris">Snukeris: trumpos taisyklės</h2>
<ul>
<li>Ant stalo 15 raudonų rutulių (po 1 tašką) ir 6 spalvoti: geltonas 2, žalias 3, rudas 4, mėlynas 5, rožinis 6, juodas 7.</li>
<li>Kol ant stalo yra raudonų, pakaitomis mušamas raudonas ir bet kuris spalvotas; įmušti spalvoti grąžinami į savo vietas.</li>
<li>Kai raudonų nebeliko, spalvoti mušami eilės tvarka nuo geltono iki juodo ir nebegrąžinami.</li>
<li>Pirmiausia paliesti reikia „rutulį, į kurį taikoma“. Pražanga (kitas rutulys, niekas nepaliesta, įkritęs baltas) duoda
priešininkui baudos taškų; įkritus baltam, jis dedamas į „D“ zoną.</li>
<li>Laimi surinkęs daugiau taškų, kai visi rutuliai sumušti.</li>
</ul>

<hr>
<h1 id="en-general">Quorvanta: help</h1>
<p>To play online you need a name on the game service. In the connect dialog choose the game (pool-8 or snooker), press
“Registration &gt;&gt;”, enter a name and the password twice and press “Register”. A name has at least 3 characters:
letters a–z, A–Z, digits and - [ ] \ { } _; it may not start with a digit or “-” nor end with “_”. Then enter the name
and password and press “Connect”. Offer a game to a player from the list; a win raises your rating, a loss lowers it.
Ratings do not change when the game had fewer than 3 shots.</p>

<h2 id="en-pool">Pool-8: short rules</h2>
<ul>
<li>15 object balls and the cue ball. The player who made the offer breaks, with the cue ball placed in the left part of the table.</li>
<li>The first ball potted decides the groups: plain (1–7) or striped (9–15). Until then the table is “open”.</li>
<li>A player who pots an own ball without a foul shoots again; otherwise the turn passes.</li>
<li>Fouls: hitting an opponent's ball first, or the black while own balls remain; hitting nothing; no ball reaching a
cushion or pocket after the contact; potting the cue ball. After a foul the opponent may place the cue ball anywhere.</li>
<li>With the own group cleared, pot the black (8). The black potted without a foul once the group is cleared wins; potted
any other way (on the break, on an open table, together with the last own ball, or with a foul) it loses.</li>
</ul>

<h2 id="en-snooker">Snooker: short rules</h2>
<ul>
<li>15 reds (1 point each) and 6 colours: yellow 2, green 3, brown 4, blue 5, pink 6, black 7.</li>
<li>While reds remain, a red and then any colour are played in turn; potted colours go back to their spots.</li>
<li>With no reds left, the colours are potted in order from yellow to black and stay down.</li>
<li>The ball “on” must be hit first. A foul (another ball first, nothing hit, the cue ball potted) gives the opponent
penalty points; a potted cue ball is placed in the “D”.</li>
<li>When all balls are potted the player with more points wins.</li>
</ul>
</body></html>
)";

// The Lithuanian half has no id because it starts the page: the Lithuanian home page links here
// without a fragment, the English one with "#en". The games needed before taking part or
// organising are left without a figure; they are settings in GameSettings (5 and 20 by default),
// and a number written here would be wrong wherever they differ.
constexpr std::string_view TournamentPage = R"(<!DOCTYPE html>
<html lang="lt"><head><meta charset="utf-8"><title>Quorvanta – turnyrai / tournaments</title></head>
<body>
<h1>Turnyrai</h1>
<p>Turnyrų sąrašą atidaro meniu „Turnyrai“ → „Dalyvauti/stebėti...“. Pasirinkite turnyrą, kurio būsena „registracija“, ir
užregistruokite komandą arba prisijunkite prie esamos (individualiame turnyre – save). Dalyvauti ir rengti turnyrus galima
tik sužaidus nustatytą partijų skaičių. Prasidėjus turnyrui, kiekviename raunde žaidžiama su nurodytu priešininku, kol kuris
nors surenka reikiamą pergalių skaičių; raundo laikas ribotas. Laimėjusi komanda pereina į kitą raundą. Turnyro nugalėtojo
reitingas pakyla. Rengėjas turnyrą kuria, pradeda, gali keisti rezultatus ir baigti raundą anksčiau.</p>
<hr>
<h1 id="en">Tournaments</h1>
<p>Open the tournament list with the menu “Tournaments” → “Participate/observe...”. Choose a tournament whose status is
“registration” and register a team or join an existing one (in an individual tournament: yourself). Taking part and
organising need a number of games played first. Once the tournament has started, each round is played against the given
opponent until one side has the number of wins needed; a round has a time limit. The winning team goes on to the next
round. The tournament winner's rating rises. The organiser creates and starts the tournament, may change scores and may
finish a round early.</p>
</body></html>
)";

// The links start with a slash, so they resolve from the root of the host whichever address the
// page was opened under. The three rules links each need an id of that spelling in RulesPage.
constexpr std::string_view HomePageLt = R"(<!DOCTYPE html>
<html lang="lt"><head><meta charset="utf-8"><title>Quorvanta</title></head>
<body>
<h1>Quorvanta</h1>
<p>Pulas-8 ir snukeris internetu: susiraskite priešininką pokalbių kambaryje, žaiskite, kilkite reitingų lentelėje
ir dalyvaukite turnyruose.</p>
<ul>
<li><a href="/html/pagalba.htm#bendra">Kaip pradėti žaisti</a></li>
<li><a href="/html/pagalba.htm#pulas">Pulas-8: trumpos taisyklės</a></li>
<li><a href="/html/pagalba.htm#snukeris">Snukeris: trumpos taisyklės</a></li>
<li><a href="/html/trnhelp.htm">Turnyrai</a></li>
</ul>
<p><a href="/en/" hreflang="en">English</a></p>
</body></html>
)";

// Shown under "/en/", where a link without the leading slash would resolve to "/en/html/..."
// instead of "/html/...". Its fragments name the English headings, which lie in the second half of
// the same two help pages.
constexpr std::string_view HomePageEn = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Quorvanta</title></head>
<body>
<h1>Quorvanta</h1>
<p>Eight-ball pool and snooker online: find an opponent in the chat room, play, climb the rating list and take part
in tournaments.</p>
<ul>
<li><a href="/html/pagalba.htm#en-general">Getting started</a></li>
<li><a href="/html/pagalba.htm#en-pool">Pool-8: short rules</a></li>
<li><a href="/html/pagalba.htm#en-snooker">Snooker: short rules</a></li>
<li><a href="/html/trnhelp.htm#en">Tournaments</a></li>
</ul>
<p><a href="/" hreflang="lt">Lietuviškai</a></p>
</body></html>
)";

}  // namespace

// Expects the path already cut down to a name: "en" matches, while "/en/" or "en/" gives nothing.
std::optional<std::string_view> homePage(std::string_view name) {
  if (name.empty() || name == "index.htm") return HomePageLt;
  if (name == "en") return HomePageEn;
  return std::nullopt;
}

// Takes the part after "html/", so a link to "/html/pagalba.htm#pulas" arrives as "pagalba.htm";
// the browser keeps the fragment to itself and uses it to scroll. An empty name yields nothing
// here, unlike in homePage.
std::optional<std::string_view> helpPage(std::string_view name) {
  // "index.htm" means the rules here but the Lithuanian home page in homePage, so the caller must
  // pick the function by folder first.
  if (name == "pagalba.htm" || name == "index.htm" || name == "help.htm") return RulesPage;
  if (name == "trnhelp.htm") return TournamentPage;
  return std::nullopt;
}

}  // namespace qv::service
