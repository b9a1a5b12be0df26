// What the lobby's protocol core asks the shell to show or do, beyond the
// connection itself (session.h): chat lines, challenges, the start of a game,
// operator prompts, diagnostics and the peer lines left to the game layer.
//
// All texts are Windows-1257 bytes, ready to show; text that came from the
// network is in them as plain text and was never read as a format.
#pragma once

#include <cstdint>
#include <string>

#include "irc/nick.h"

namespace qv::irc {

// Where a chat line goes: the lobby channel's chat, the private tab of a
// player (ChatLine::peer), or the table window's chat.
enum class ChatTarget { Lobby, Private, Game };

// The chat colours; rgbOf gives each as 0xRRGGBB.
enum class ChatColour { Black, Navy, Maroon, Red, Teal, Green, Silver, Blue };
std::uint32_t rgbOf(ChatColour colour);

namespace effect {

// One line for a chat.
struct ChatLine {
  ChatTarget target = ChatTarget::Lobby;
  std::string peer;  // Private: the player's nick text ("bob^1480"); empty otherwise
  ChatColour colour = ChatColour::Black;
  std::string text;
  bool operator==(const ChatLine&) const = default;
};

// A player challenged this client and is now in offers to me.
struct ChallengeReceived {
  PlayerNick from;
  bool operator==(const ChallengeReceived&) const = default;
};
// A player took back the challenge; it left offers to me.
struct ChallengeWithdrawn {
  PlayerNick from;
  bool operator==(const ChallengeWithdrawn&) const = default;
};
// A player refused this client's challenge; it left my offers. `automatic`
// with the reason the player's client sent, by hand without one.
struct ChallengeRefused {
  PlayerNick by;
  std::string reason;
  bool automatic = false;
  bool operator==(const ChallengeRefused&) const = default;
};
// This client challenged a player; it is now in my offers.
struct ChallengeSent {
  PlayerNick to;
  bool operator==(const ChallengeSent&) const = default;
};
// Offers to me or my offers changed: redraw both and refresh the buttons.
struct OffersChanged {
  bool operator==(const OffersChanged&) const = default;
};
// Start the lobby's blink timer: 498 offers to me, 499 my offers, 500 both.
struct Blink {
  int code = 498;
  bool operator==(const Blink&) const = default;
};
// A challenge came from this very computer (same user@host): show the error
// box (message 18). The challenge is not listed; nothing is sent back.
struct SameComputerChallenge {
  PlayerNick from;
  bool operator==(const SameComputerChallenge&) const = default;
};
// A game starts: open the table with a rack from `seed`. `opponent` is the
// opponent's nick as it will be while playing (with the playing mark);
// `ownBreaks` on the challenger's side. This client's nick change to the
// playing form is already among the lines.
struct GameStarted {
  int seed = 0;
  PlayerNick opponent;
  bool ownBreaks = false;
  bool operator==(const GameStarted&) const = default;
};
// The acceptor learns that the challenger is already playing: report a draw,
// close the table, warn with message 25. The opponent is forgotten.
struct OpponentBusy {
  bool operator==(const OpponentBusy&) const = default;
};
// The operator asked for the program version check (now, or after the game).
struct VersionCheckRequested {
  bool operator==(const VersionCheckRequested&) const = default;
};
// The operator asked to reload the service settings (now, or after the game).
struct SettingsReloadRequested {
  bool operator==(const SettingsReloadRequested&) const = default;
};
// The opponent asked for this client's position checksum: the shell answers
// with LobbyClient::answerCodeRequest.
struct CodeRequested {
  bool operator==(const CodeRequested&) const = default;
};
// The opponent's checksum answer was just shown in the game chat: the shell
// puts its own checksum beside it ("* mano teis. kodas: " + label, black).
struct CodeAnswered {
  bool operator==(const CodeAnswered&) const = default;
};
// The server says a nick this client wrote to is gone (401). `text` is the
// notice to show (message 8, silver) in that player's private tab when it
// exists.
struct NoSuchPlayer {
  std::string nick;  // as the server names it, suffix included
  std::string text;
  bool operator==(const NoSuchPlayer&) const = default;
};
// A private chat line from a player arrived: its tab must exist and be
// selected; the line itself follows as a ChatLine with the Private target.
struct PrivateMessage {
  PlayerNick from;
  bool operator==(const PrivateMessage&) const = default;
};
// A keyword line from a player that the game layer handles (shots,
// confirmations, draws, observing, tournaments ...). `toChannel` when it was
// sent to the lobby channel rather than to this client.
struct PeerLine {
  PlayerNick from;
  std::string keyword;  // with its ":" ("smugis:")
  std::string payload;  // the text after the keyword
  bool toChannel = false;
  bool operator==(const PeerLine&) const = default;
};

// Lines of tournament channels and of tournament pairings, for the
// tournament side to judge (it knows the tournament's players and organiser).
// "kanteksttrn:" on tournament channel `id`; `text` as received.
struct TournamentChat {
  std::string id;
  PlayerNick from;
  std::string text;
  bool operator==(const TournamentChat&) const = default;
};
// "atnaujtrn:" on tournament channel `id`: the sender says the tournament
// changed; `checksum` as received.
struct TournamentChanged {
  std::string id;
  PlayerNick from;
  std::string checksum;
  bool operator==(const TournamentChanged&) const = default;
};
// "trnzaidimas:" from the current game's opponent: the game belongs to
// tournament `id` (decimal, checked).
struct TournamentGame {
  PlayerNick from;
  std::string id;
  bool operator==(const TournamentGame&) const = default;
};
// A line for the chat of tournament `id` (the participation window and the
// organiser's tab of that id): the own chat line, the flood warning.
struct TournamentChatLine {
  std::string id;
  ChatColour colour = ChatColour::Black;
  std::string text;
  bool operator==(const TournamentChatLine&) const = default;
};

// While this client is in a tournament channel, the tournament chats show
// what the lobby shows of their players: a game event ("* " + its text), and
// the game chat of the opponent.
struct TournamentGameEvent {
  PlayerNick from;
  std::string text;  // formatEvent's text
  bool operator==(const TournamentGameEvent&) const = default;
};
struct TournamentGameChat {
  PlayerNick from;
  std::string text;
  bool operator==(const TournamentGameChat&) const = default;
};

}  // namespace effect
}  // namespace qv::irc
