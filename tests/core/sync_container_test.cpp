/*
 * Checks the sealed container at the byte level and the sync service's file sharing. sealPayload
 * and openPayload are tested against fixed vectors, for exact round trips and for refusing bad
 * input. strictUtf8 is tested for its binary-file message, and friendlyFilename for its name
 * format. The fixture's service is then driven through shareAsFile, which writes into the sync
 * folder and notifies the fake ui, and through pickAndDecryptPayload, which reads ui.file and
 * decrypts it with the key kept in secrets.
 */
#include "app/services/sync/sync_container.h"

#include "sync_fixture.h"

#include <QFile>

using namespace kestrava;
using kestrava::testing::SyncFixture;

namespace {

// One fixed key for every test, so sealed output can be compared across calls and against the
// vectors.
QByteArray testKey() { return KeyManager::deriveKey("correct horse"); }

}  // namespace

// Vectors made with `openssl enc -aes-256-ctr` over the padded text.
TEST(SyncContainer, SealsFixedVectors) {
    const QByteArray empty = sealPayload("", testKey());
    EXPECT_EQ(empty, "Wkz76sSCQYTLDJcedJlWfQ==");
    // Even empty input seals to one full block, because the padding is never zero bytes.
    EXPECT_EQ(QByteArray::fromBase64(empty).size(), 16);
    EXPECT_EQ(sealPayload(R"({"acked_sale_uuids":["a"]})", testKey()),
              "MX6Kmb/3NcuofetrO/wzBIv//g73PJfR/Cet11QQEzs=");
}

TEST(SyncContainer, RoundTripsExactlyAndDeterministically) {
    // Lengths around the block size: padding is always 1 to 16 bytes.
    for (int n : {0, 1, 15, 16, 17, 31, 32, 1000}) {
        QByteArray plain(n, 'x');
        // A two-byte UTF-8 character and a line break show that any bytes, not just plain text,
        // survive the round trip.
        if (n > 3) plain.replace(0, 3, "\xc3\xa9\n");
        const QByteArray sealed = sealPayload(plain, testKey());
        // Padding always adds 1 to 16 bytes: n = 0 and 15 give 16 bytes, 16, 17 and 31 give 32, 32
        // gives 48, and 1000 gives 1008.
        EXPECT_EQ(QByteArray::fromBase64(sealed).size(), (n / 16 + 1) * 16);
        // Sealing twice gives the same text, since both the key and the IV are fixed.
        EXPECT_EQ(sealed, sealPayload(plain, testKey()));
        EXPECT_FALSE(sealed.contains('\n'));
        EXPECT_EQ(openPayload(sealed, testKey()), plain);
    }
}

TEST(SyncContainer, RefusesWhatDoesNotOpen) {
    const QByteArray sealed = sealPayload(R"({"sales":[]})", testKey());
    const QByteArray otherKey = KeyManager::deriveKey("another phrase");
    // The cases fail at different stages: base64 decoding, the whole-block length check, and a
    // truncated last block.
    const QByteArray cases[] = {
        "not base64 at all!",
        QByteArray("abc").toBase64(),          // not whole blocks
        sealed.left(sealed.size() - 4),        // cut short
    };
    for (const QByteArray& text : cases) EXPECT_THROW(openPayload(text, testKey()), SyncOpenError) << text.constData();
    // A wrong key fails the padding check (for this vector), never returns garbage silently.
    EXPECT_THROW(openPayload(sealed, otherKey), SyncOpenError);
    // A trailing line break added by a messenger is tolerated.
    EXPECT_EQ(openPayload(sealed + "\r\n", testKey()), R"({"sales":[]})");
}

TEST(SyncContainer, StrictUtf8RejectsBinaryWithTheExactMessage) {
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    try {
        strictUtf8(png);
        ADD_FAILURE();
    } catch (const SyncReadException& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("That doesn't look like a sync file \u2014 pick the .ksv "
                                                 "file the other device shared."));
    }
    // Valid UTF-8 passes through, decoded.
    EXPECT_EQ(strictUtf8("abc\xc3\xa9"), QString::fromUtf8("abc\u00e9"));
}

TEST(SyncContainer, FriendlyFilenames) {
    // Seconds are dropped from the name: 09:15:42 becomes 0915.
    const QDateTime at(QDate(2025, 3, 7), QTime(9, 15, 42), Qt::LocalTime);
    struct Case {
        const char* kind;
        const char* user;
        const char* expected;
    } cases[] = {
        {"Sales", "Till Two", "Kestrava_Sales_2025-03-07_0915_Till_Two.ksv"},
        {"Patch", "   ", "Kestrava_Patch_2025-03-07_0915.ksv"},
        {"Ack", "Shop & Co!", "Kestrava_Ack_2025-03-07_0915_Shop_Co_.ksv"},
        {"Sales", " Th\u00e9o/../x ", "Kestrava_Sales_2025-03-07_0915_Th_o_x.ksv"},
    };
    // Names follow Kestrava_<kind>_<date>_<HHmm>, followed by _<user> unless the user is blank.
    // Spaces around the user are trimmed and each run of other characters becomes one underscore,
    // so " & " and "!" in "Shop & Co!" give "Shop_Co_".
    for (const Case& c : cases)
        EXPECT_EQ(friendlyFilename(c.kind, QString::fromUtf8(c.user), at), QString::fromUtf8(c.expected));
    // The year is not padded to four digits: 987 stays 987.
    EXPECT_EQ(friendlyFilename("Ack", "", QDateTime(QDate(987, 12, 1), QTime(23, 5), Qt::LocalTime)),
              "Kestrava_Ack_987-12-01_2305.ksv");
}

using ShareAsFileTest = SyncFixture;

TEST_F(ShareAsFileTest, SavesIntoTheSyncFolderReplacingAndTellsTheUser) {
    auto sync = service();
    const QString path = sync.shareAsFile("first", "Kestrava_Ack_x.ksv");
    // The file goes straight into the sync folder under the given name.
    EXPECT_EQ(path, QDir(syncFolder()).filePath("Kestrava_Ack_x.ksv"));
    sync.shareAsFile("second", "Kestrava_Ack_x.ksv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "second");
    // Nothing but the finished file is left in the folder.
    EXPECT_EQ(QDir(syncFolder()).entryList(QDir::Files), QStringList{"Kestrava_Ack_x.ksv"});
    // The ui is told the file name on every save, including the one that replaces the file.
    EXPECT_EQ(ui.readyFiles, (QStringList{"Kestrava_Ack_x.ksv", "Kestrava_Ack_x.ksv"}));
}

TEST_F(ShareAsFileTest, PickAndDecryptGivesTheTwoMessages) {
    // The key is kept in secrets as hex under sync_key_hex, and pickAndDecryptPayload reads it
    // from there.
    secrets.write("sync_key_hex", QString::fromLatin1(key().toHex()));
    auto sync = service();
    EXPECT_FALSE(sync.pickAndDecryptPayload());  // nothing picked

    ui.file = sealPayload("{\"x\":\"\xc3\xa9\"}", key());
    EXPECT_EQ(sync.pickAndDecryptPayload(), QString::fromUtf8("{\"x\":\"\u00e9\"}"));

    // Malformed UTF-8 inside the sealed text is replaced, not refused.
    ui.file = sealPayload("a\xff" "b", key());
    // The picked file's text is checked strictly, but the decrypted payload is decoded leniently.
    EXPECT_EQ(sync.pickAndDecryptPayload(), QString::fromUtf8("a\uFFFDb"));

    // Binary input is reported as not a sync file. Readable text that will not decrypt, whether
    // plain text or sealed under another key, is reported as unreadable.
    const struct {
        QByteArray file;
        const char* message;
    } failures[] = {
        {QByteArray("\xff\xd8\xff\xe0 JFIF", 9), kSyncNotSyncFile},
        {"plain text notes", kSyncCannotRead},
        {sealPayload("{}", KeyManager::deriveKey("wrong")), kSyncCannotRead},
    };
    for (const auto& f : failures) {
        ui.file = f.file;
        try {
            sync.pickAndDecryptPayload();
            ADD_FAILURE() << f.message;
        } catch (const SyncReadException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(f.message));
        }
    }
    // Without a key the file cannot be read either.
    secrets.remove("sync_key_hex");
    ui.file = sealPayload("{}", key());
    EXPECT_THROW(sync.pickAndDecryptPayload(), SyncReadException);
}
