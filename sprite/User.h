// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"
#include "platform/MessageText.h"
#include "util/Hashtable.h"

#include <cstdint>
#include <memory>

namespace lang {
class ByteArray;
class StringArray;
} // namespace lang

namespace platform {
class Preferences;
}

namespace util {
class Vector;
}

namespace sprite {

class ScoreObject;

// The user's options: integers, strings of at most 255 bytes and byte
// blocks by key, in the preferences domain "tallowick." + the name given to
// loadOptions. Resources 'RegI' and 'RegS' of the application named by a
// key override its integer or string option. Every write and deletion is
// synchronised to disk at once. The store also keeps high-score tables by
// mode, written back whenever a score is placed.
//
// Option keys are stored under keyPrefix + key; the high scores of entry k
// (over all modes together) under scoreKey + "SCORENAME", "SCOREMODE",
// "SCORE", "LEVEL" and "SCORESETTING", each followed by the decimal k.
//
// Threads: loadOptions runs on the main task before any other thread uses
// the store. The option calls may then run on any thread (the preferences
// lock themselves); the high scores and credits are for one thread at a
// time.
class User : public lang::Object {
public:
    User();
    ~User() override;
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // name is "App" or "App\" (domain "tallowick.App", no key prefix) or
    // "App\Sub..." (the same domain, every key prefixed with "Sub...\").
    // Reads the credits and the high scores.
    virtual void loadOptions(const lang::String& name);
    virtual int getIntOption(const lang::String& key, int def);
    virtual void setIntOption(const lang::String& key, int v);
    // At most 255 bytes; def is cut to that as well.
    virtual lang::String getStringOption(const lang::String& key, const lang::String& def);
    virtual void setStringOption(const lang::String& key, const lang::String& v);
    virtual void deleteOption(const lang::String& key);
    // True only when the block reached the disk: written and synced. A
    // saved puzzle lives in such a block, so a caller must know when it did
    // not (a read-only configuration folder, a full disk, no store loaded);
    // the block then stays pending in memory and goes out with the next
    // write that succeeds.
    virtual bool setDataOption(const lang::String& key, lang::ByteArray& bytes);
    virtual bool setLargeDataOption(const lang::String& key, lang::ByteArray& bytes);
    // When the key holds a byte block, bytes is resized to it and gets a
    // copy; otherwise the answer is false and bytes is unchanged.
    virtual bool getDataOption(const lang::String& key, lang::ByteArray& bytes);
    virtual bool getLargeDataOption(const lang::String& key, lang::ByteArray& bytes);
    // Appends the distinct names (case ignored, at most 63 bytes) that come
    // before a backslash in the domain's keys. Each new element is a new
    // string that the caller releases.
    virtual void getSubKeys(lang::StringArray& out);
    virtual void initHighScores();
    virtual void setHighScoreKey(const lang::String& key);

    // The position at which the entry was placed in the table of the empty
    // mode, or -1.
    virtual int saveHighScore(const lang::String& name, int level, int score, int setting);
    virtual lang::String getHighScoreName(int i);
    virtual int getHighScoreLevel(int i);
    virtual int getHighScoreScore(int i);
    virtual void clearHighScores();
    virtual void clearHighScores(const lang::String& mode);
    // The position at which the entry was placed in the mode's table, or
    // -1. Below an equal score; not at all below ten better ones.
    virtual int saveHighScore(const lang::String& name, const lang::String& mode, int level,
                              int score, int setting);
    // Entry i of the mode's table; "", level 0, score -1 and setting 0 when
    // there is no such entry.
    virtual lang::String getHighScoreName(const lang::String& mode, int i);
    virtual int getHighScoreLevel(const lang::String& mode, int i);
    virtual int getHighScoreScore(const lang::String& mode, int i);
    virtual int getHighScoreSetting(const lang::String& mode, int i);

    // When the options file found at loadOptions was not taken up (damaged
    // or unreadable), a message for the player that says what became of it;
    // empty otherwise. The game then runs on its default settings. The
    // paths in it read as the file system names them.
    platform::MessageText loadProblem() const;
    // Why no write reaches the disk in this run, for the player, as the end
    // of a sentence that begins "The puzzle could not be saved: ": the
    // settings folder cannot be locked, or the file found at loadOptions is
    // left as it is. "" where each write is tried, and answers for itself.
    lang::String whyNothingIsSaved() const;

    // Credits are kept but the game does not use them.
    virtual int getCreditsWithoutResetting();
    virtual int getCredits();
    virtual int addCredits(int n);
    virtual int deductCredits(int n);
    virtual void resetCredits();
    virtual lang::Object* getObjectInstance(const char* name);

    bool typeof(const char* name) const override;

private:
    ScoreObject* entry(const lang::String& mode, int i);
    util::Vector* tableOf(const lang::String& mode);
    lang::String scoreKeyOf(const char* word, int k) const;
    // Without synchronising, so that a whole table reaches the disk in one
    // write: the file never holds half of it.
    void storeInt(const lang::String& key, int v);
    void storeString(const lang::String& key, const lang::String& v);
    void removeKey(const lang::String& key);
    void synchronize();
    void deleteScoreKeys(int k);
    // Writes the first ten entries of every mode and synchronises.
    void saveScores();

    util::Hashtable m_scoreTables; // mode -> util::Vector of ScoreObject, best first
    lang::String m_scoreKey;       // "" or ending with a backslash
    int32_t m_scoreCount = 0;      // entries stored in the preferences
    int32_t m_credits = 0;
    lang::String m_appId;     // the domain; "" until loadOptions
    lang::String m_keyPrefix; // "" or ending with a backslash
    // Null until loadOptions: reads then give the defaults and writes are
    // dropped.
    std::shared_ptr<platform::Preferences> m_preferences;
};

} // namespace sprite
