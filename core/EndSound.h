#pragma once

#include <QString>

#include <functional>

class QMediaPlayer;

// The end-of-job sound, one player for the whole program.
namespace endsound {

// "/succ.wav" or "/fail.wav" under the sound base, when the sound setting is on.
void play(bool ok);

// Tests: receives the file that would play instead of the player; empty to undo.
void setHandler(std::function<void(const QString &file)> handler);

// The player, made at the first sound; null before it.
QMediaPlayer *player();

} // namespace endsound
