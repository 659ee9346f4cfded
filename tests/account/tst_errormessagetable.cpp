// The account service's message catalogue: the lookups' fallbacks, its content
// against the code lists it must hold, and one shared instance for every thread.

#include "ErrorMessageTable.h"
#include "WebInterfaceClient.h"

#include <QtTest>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

// The codes each map must hold, written out apart from the catalogue's own tables.
const std::map<int, std::set<int>> kInterfaceCodes = {
    {29, {18001, 18002, 18003, 18004, 18201}},
    {30, {10060, 10061, 18005, 18006, 18007, 18008, 18009, 19001, 19002, 19003}},
    {31, {10060, 10061, 18010, 18011, 18012, 18013, 19004}},
    {32, {10060, 10061, 10062, 18014, 18015}},
    {33, {10060, 18017, 18018, 18019, 19004}},
    {34, {10060, 10061, 18021, 18022, 18023, 18024, 19004}},
    {35, {10060, 10061, 18025, 18026, 18027, 18028, 19004}},
    {36, {10060, 18029, 18030, 18031, 19004, 19005}},
    {37, {10060, 18032, 18033, 18034}},
    {39, {10060, 18038, 18039}},
    {40, {10060, 10061, 10062, 11003, 18040, 18041, 18042, 18043, 18044}},
    {41, {10011, 10060}},
    {42, {11000, 18045, 19007}},
    {44, {10060, 18049, 18050}},
    {45, {10060, 18051, 18052}},
    {48, {18068, 18069, 18070, 19010}},
    {51, {10011, 10060}},
    {54, {10060, 10061, 18510, 18511, 18512, 18513, 19310, 19311, 19312, 19313, 19314}},
    {55, {10060, 18540, 18541, 18542}},
    {56,
     {10060, 10061, 10062, 18530, 18531, 18532, 18533, 18534, 19310, 19311, 19312, 19313, 19314}},
    {57, {10060, 10061, 18045, 18521, 18522, 18523, 18524, 18525, 18526, 28001, 28002}},
    {58, {10060, 10061, 10062, 18017, 18018}},
};

// The map that lookup() falls back on when the type's own map lacks the code. Type 29 has no
// 10060, for example, so its text comes from here.
const std::set<int> kGeneralCodes = {10000, 10060, 11101, 11102, 11103, 11104, 11105,
                                     11106, 11107, 11108, 11109, 11110, 11120};

// The codes that lookupCode() answers without a type. This list is separate from the general map
// even where the numbers meet: 10000 is in both, with a different text in each.
const std::set<int> kCodeOnly = {
    -40005, -40004, -40003, -40001, -25003, -25002, -25001, -24001, -23023, -23022, -23020, -23019,
    -23018, -23017, -23015, -23014, -23013, -23012, -23011, -23010, -23009, -23008, -23007, -23006,
    -23005, -23004, -23003, -23002, -23001, -22002, -22001, -13002, -13001, -12002, -12001, -11000,
    10000,  11101,  11102,  11103,  11104,  11105,  11106,  11107,  11108,  11109,  11110,  11111,
    11112,  11113,  11120,  12001,  12002,  12003,  12006,  12007,  12008,  12009,  12010,  12011,
    12012,  12013,  12015,  12016,  12017,  12018,  12019,  12020,  12021,  12022,  12023,  12025,
    12026,  12027,  12028,  12032,  12033,  12035,  12036,  12038,  12039,  12050,  12051,  12052,
    12053,  12055,  12056,  12057,  12058,  12059,  12062,  12063,  12065,  12066,  12067,  12068,
    12069,  12070,  12071,  12072,  13001,  13002,  13003,  13005,  13006,  13007,  13008,  13009,
    13010,  13011,  13012,  13013,  13015,  13016,  13017,  13018,  13019,  13020,  13021,  13022,
    13023,  13025,  13026,  13027,  13028,  13029,  13030,  13031,  13032,  13033,  13035,  13036,
    13037,  13038,  13039,  13050,  13051,  13052,  13053,  13055,  13056,  13057,  13058,  13059,
    13060,  13061,  13062,  13065,  13066,  13067,  13068,  13069,  13070,  13071,  13072,  13073,
    13075,  13076,  13077,  13078,  13079,  13080,  13081,  13082,  13083,  13085,  13086,  13087,
    13088,  13089,  13090,  13091,  13092,  13093,  20101,  20102,  28000,  28001,  28100,  28200,
    30000,  30001,  31000,  31001,  50000,  52000,  52001,  52002,  52003,  52005,  52006,  52007,
    52008,  52009,  52010,  52011,  52012,  52013,  52015,  52100,  52101,  52102,  52500,  52600,
    53000,  53001,  53002,  53005,
};

// Texts given word for word: {type, code, text}; type 0 is the code-only list.
struct Quoted
{
    // Selects the map: -1 is the general one, 0 the code-only list, and any other value an
    // interface type.
    int type;
    int code;
    // Compared byte for byte with the catalogue's std::string, so this source has to stay in
    // UTF-8.
    const char *text;
};

// A selection, not the whole catalogue. The same code may appear once for each map because the
// wording differs: 11108 speaks of a missing or unsuitable parameter in the general map and of a
// missing or wrong one in the code-only list.
const Quoted kQuoted[] = {
    {-1, 10000, "执行成功"},
    {-1, 10060, "执行失败"},
    {-1, 11101, "缺少或不符合要求的 productid"},
    {-1, 11102, "缺少或不符合要求的 deviceid"},
    {-1, 11103, "缺少或不符合要求的 devicetype"},
    {-1, 11104, "缺少或不符合要求的 devicetos"},
    {-1, 11105, "缺少或不符合要求的 language"},
    {-1, 11106, "缺少或不符合要求的 softname"},
    {-1, 11107, "缺少或不符合要求的 softversion"},
    {-1, 11108, "缺少或不符合要求的 timestamp"},
    {-1, 11109, "缺少或不符合要求的 clientip"},
    {-1, 11110, "缺少或不符合要求的 datasign"},
    {-1, 11120, "时间戳超时"},
    {29, 18001, "缺少或不符合要求的 width"},
    {29, 18002, "缺少或不符合要求的 height"},
    {29, 18003, "缺少或不符合要求的 length"},
    {29, 18004, "缺少或不符合要求的 fontsize"},
    {29, 18201, "缺少或不符合要求的 showverify"},
    {30, 10060, "发送失败"},
    {30, 10061, "触发风控，一般发送的频率太高引起的错误"},
    {30, 18005, "缺少或不符合要求的 account"},
    {30, 18006, "缺少或不符合要求的 imgcode"},
    {30, 18007, "缺少或不符合要求的 verifytype"},
    {30, 18008, "缺少或不符合要求的 bindaccount"},
    {30, 18009, "缺少或不符合要求的 usertoken"},
    {30, 19001, "不正确的或超时的（超过20分钟）的imgcode值"},
    {30, 19002,
     "当具体的verifytype 时，帐号是否存在引起的错误；找回密码时，如果account不存在提示此错误"},
    {30, 19003, "当具体的verifytype 时，帐号是否存在引起的错误；如果account存在提示此错误"},
    {31, 10060, "注册失败"},
    {31, 10061, "此帐号已注册"},
    {31, 18010, "缺少或不符合要求的 account"},
    {31, 18011, "缺少或不符合要求的 password"},
    {31, 18012, "缺少或不符合要求的 imgcode"},
    {31, 18013, "缺少或不符合要求的 smscode"},
    {31, 19004, "错误的 图形验证码或短信校验码；产生imgcode和smscode的时间都不能超过20分钟"},
    {32, 10060, "登录失败"},
    {32, 10061, "帐号不存在"},
    {32, 10062, "帐号密码不一致"},
    {32, 18014, "缺少或不符合要求的 account"},
    {32, 18015, "缺少或不符合要求的 password"},
    {33, 10060, "loginquick 登录失败"},
    {33, 18017, "缺少或不符合要求的 account"},
    {33, 18018, "缺少或不符合要求的 imgcode"},
    {33, 18019, "loginquick 缺少或不符合要求的 smscode"},
    {33, 19004,
     "loginquick 错误的 图形验证码或短信校验码；产生imgcode和smscode的时间都不能超过20分钟"},
    {34, 10060, "找回密码失败"},
    {34, 10061, "找回密码失败，新旧密码一样"},
    {34, 18021, "缺少或不符合要求的 account"},
    {34, 18022, "缺少或不符合要求的 password"},
    {34, 18023, "缺少或不符合要求的 imgcode"},
    {34, 18024, "缺少或不符合要求的 smscode"},
    {34, 19004, "错误的 图形验证码或短信校验码；产生imgcode和smscode的时间都不能超过20分钟"},
    {41, 10011, "缺少或不符合要求的 productid"},
    {51, 10011, "缺少或不符合要求的 productid"},
    {41, 10060, "系统异常引起的失败"},
    {51, 10060, "系统异常引起的失败"},
    {42, 11000, "等待登录中"},
    {42, 18045, "缺少logintag,或者logintag不符合要求，32位 0 - 9a - ZA - Z 字符串"},
    {42, 19007, "没有获取到 logintag 记录"},
    {44, 10060, "无效Token"},
    {44, 18049, "缺少或不符合要求的 usertoken"},
    {44, 18050, "缺少或不符合要求的 account"},
    {45, 10060, "无效Token"},
    {45, 18051, "缺少或不符合要求的 account"},
    {45, 18052, "缺少或不符合要求的 usertoken"},
    {0, -24001, "短信验证码错误或者过期"},
    {0, -23023, "一键登录认证失败，原因是"},
    {0, -23020, "账号异常，请联系客服"},
    {0, -23019, "触发风控"},
    {0, -23013, "找回密码失败"},
    {0, -23011, "两次密码不一致"},
    {0, -23010, "账号密码不一致"},
    {0, -23007, "账号不存在"},
    {0, -23004, "账号不存在"},
    {0, -23003, "登录失败"},
    {0, -23002, "账号注册失败"},
    {0, -23001, "账号已经注册"},
    {0, -22002, "token无效"},
    {0, -22001, "token过期"},
    {0, -13002, "校验sign失败"},
    {0, -13001, "sign时间过期"},
    {0, -12002, "找回密码接口中sign校验错误"},
    {0, -12001, "账号格式不合法"},
    {0, -11000, "客户端参数格式错误 / 为空等"},
    {0, 10000, "请求成功"},
    {0, 11101, "缺少或错误的参数 productid"},
    {0, 11108, "缺少或错误的参数 timestamp"},
    {0, 11110, "缺少或错误的参数 datasign"},
    {0, 11120, "缺少或错误的参数 timestamp"},
    {0, 12001, "缺少或错误的参数 account"},
    {0, 12002, "缺少或错误的参数 usertoken"},
    {0, 12003, "缺少或错误的参数 password"},
    {0, 12006, "缺少或错误的参数 imgcode"},
    {0, 12007, "缺少或错误的参数 smscode"},
    {0, 12055, "缺少或错误的参数 logintag"},
    {0, 28100, "短信发送失败"},
    {0, 28200, "触发短信发送风控"},
    {0, 30000, "流量或安全超过限制"},
    {0, 31000, "黑名单"},
};

} // namespace

// The tests only read the one shared catalogue, so none has to clean up after another. Their order
// still matters for the first, as Qt Test runs the slots in the order of declaration.
class TestErrorMessageTable : public QObject
{
    Q_OBJECT

private slots:
    // First, so that these threads make the process's first use.
    void oneInstanceForEveryThread()
    {
        // Holds the threads back until all eight exist, so that their first calls to instance()
        // fall as close together as possible. Without it, the first thread might be done before
        // the last one starts.
        std::atomic<bool> go{false};
        // Both vectors have their full size from the start and each thread writes only its own
        // element, so no lock is needed. Growing them from the threads would move the elements
        // while others write.
        std::vector<const ErrorMessageTable *> seen(8, nullptr);
        std::vector<std::string> texts(8);
        std::vector<std::thread> threads;
        // The index is captured by value because the loop goes on changing it; the other variables
        // are shared by reference.
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] {
                while (!go.load())
                    std::this_thread::yield();
                seen[i] = &ErrorMessageTable::instance();
                // Uses both kinds of lookup, so the contents are read from every thread as well as
                // the address.
                texts[i] =
                    ErrorMessageTable::lookup(32, 10061) + ErrorMessageTable::lookupCode(-23001);
            });
        go = true;
        // Joining before the checks makes the threads' writes visible here. It also matters
        // because a failing QCOMPARE returns from the function, and destroying a thread that is
        // still joinable ends the process.
        for (std::thread &t : threads)
            t.join();
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(seen[i], &ErrorMessageTable::instance());
            // The text for type 32, code 10061, directly followed by the one for code -23001, as
            // the thread joined them.
            QCOMPARE(QString::fromStdString(texts[i]), QString("帐号不存在账号已经注册"));
        }
    }

    // The rows fix the order of the search: first the map of the type, then the general map, and
    // an empty string if neither has the code.
    void lookups_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("login map") << 32 << 10061 << "帐号不存在";
        // The same code as in the row above but another meaning, so a lookup that ignored the type
        // would fail one of the two.
        QTest::newRow("register map") << 31 << 10061 << "此帐号已注册";
        QTest::newRow("general answers for login") << 32 << 10000 << "执行成功";
        // Type 29 has only its five 18xxx codes, so the general text answers.
        QTest::newRow("captcha map lacks 10060") << 29 << 10060 << "执行失败";
        // Here the type's own text must win, although the general map has 10060 as well.
        QTest::newRow("sms sign-in map") << 33 << 10060 << "loginquick 登录失败";
        QTest::newRow("reset map") << 34 << 10060 << "找回密码失败";
        // A type without a map is no error; the search simply goes on to the general map.
        QTest::newRow("type without a map") << 65 << 11120 << "时间戳超时";
        // Type 30 has a text for 19003, but the maps of other types are not searched.
        QTest::newRow("only in type 30") << 31 << 19003 << "";
        // lookupCode() knows -23001, yet lookup() must not borrow its text.
        QTest::newRow("code-only list takes no part") << 32 << -23001 << "";
        QTest::newRow("wechat guid") << 41 << 10060 << "系统异常引起的失败";
        QTest::newRow("qq guid") << 51 << 10060 << "系统异常引起的失败";
        QTest::newRow("unknown type and code") << 999 << 123456 << "";
        QTest::newRow("unknown code of a known type") << 32 << 1 << "";
    }

    void lookups()
    {
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(ErrorMessageTable::lookup(type, code)), text);
        // The client has to give the same answer as the table for every row, the empty ones
        // included.
        QCOMPARE(WebInterfaceClient::errorText(type, code), ErrorMessageTable::lookup(type, code));
    }

    void codeLookups()
    {
        QCOMPARE(QString::fromStdString(ErrorMessageTable::lookupCode(-23001)),
                 QString("账号已经注册"));
        // The general map words 10000 differently, so this also shows which of the two lists was
        // asked.
        QCOMPARE(QString::fromStdString(ErrorMessageTable::lookupCode(10000)), QString("请求成功"));
        // Known to the map of type 30 only, which a lookup without a type doesn't reach. The
        // caller gets an empty string, as for a code that exists nowhere.
        QVERIFY(ErrorMessageTable::lookupCode(19003).empty());
        QVERIFY(ErrorMessageTable::lookupCode(424242).empty());
    }

    // Compares whole sets of codes, so an extra code fails just as a missing one does. Adding a
    // code to the catalogue therefore means adding it to the lists above and raising the totals
    // below.
    void holdsExactlyItsCodes()
    {
        const ErrorMessageTable &t = ErrorMessageTable::instance();
        std::set<int> general;
        for (const auto &e : t.general())
            general.insert(e.first);
        QVERIFY(general == kGeneralCodes);
        std::set<int> codes;
        for (const auto &e : t.codes())
            codes.insert(e.first);
        // Also guards the list above: a code typed twice there would vanish in the set, but the
        // total would then no longer agree.
        QCOMPARE(codes.size(), size_t(208));
        QVERIFY(codes == kCodeOnly);
        // With equal sizes, finding each of the catalogue's types in the expected map is enough to
        // show that none is missing.
        QCOMPARE(t.interfaces().size(), kInterfaceCodes.size());
        size_t entries = 0;
        for (const auto &type : t.interfaces()) {
            const auto expected = kInterfaceCodes.find(type.first);
            QVERIFY2(expected != kInterfaceCodes.end(), qPrintable(QString::number(type.first)));
            std::set<int> got;
            for (const auto &e : type.second)
                got.insert(e.first);
            QVERIFY2(got == expected->second, qPrintable(QString::number(type.first)));
            // Summed over the types, so a code shared by several of them counts once for each: 5
            // for type 29, 10 for type 30, 7 for type 31, and so on.
            entries += got.size();
        }
        QCOMPARE(entries, size_t(129));
        // Compares the texts as well as the codes, so a change to one of these two types has to be
        // made to the other.
        QVERIFY(t.interfaces().at(41) == t.interfaces().at(51));
    }

    void quotedTextsWordForWord()
    {
        const ErrorMessageTable &t = ErrorMessageTable::instance();
        for (const Quoted &q : kQuoted) {
            // Points into the catalogue, which lives on in the shared instance. Each at() throws
            // if the code is absent, so a quoted entry can't be passed over silently.
            const std::string *got = nullptr;
            if (q.type == -1)
                got = &t.general().at(q.code);
            else if (q.type == 0)
                got = &t.codes().at(q.code);
            else
                got = &t.interfaces().at(q.type).at(q.code);
            // The message names the entry, such as "32 10061", since the loop gives no data row to
            // tell them apart.
            QVERIFY2(*got == q.text, qPrintable(QString("%1 %2").arg(q.type).arg(q.code)));
        }
    }

    // Our own wordings: present, valid UTF-8, no leftover placeholder.
    void everyTextIsReal()
    {
        const ErrorMessageTable &t = ErrorMessageTable::instance();
        // QVERIFY2 returns from this lambda only, so after a failure the loops go on and every bad
        // text is reported with its place.
        auto check = [](const std::string &text, const QString &where) {
            QVERIFY2(!text.empty(), qPrintable(where));
            const QByteArray bytes = QByteArray::fromStdString(text);
            // Bytes that are not valid UTF-8 decode to U+FFFD and come back as other bytes: a lone
            // 0xFF would return as EF BF BD.
            QVERIFY2(QString::fromUtf8(bytes).toUtf8() == bytes, qPrintable(where));
            QVERIFY2(
                !QString::fromUtf8(bytes).contains(QRegularExpression("TODO|XXX|%\\d|\\?\\?|\\{")),
                qPrintable(where));
        };
        for (const auto &e : t.general())
            check(e.second, QString("general %1").arg(e.first));
        for (const auto &type : t.interfaces())
            for (const auto &e : type.second)
                check(e.second, QString("type %1 code %2").arg(type.first).arg(e.first));
        for (const auto &e : t.codes())
            check(e.second, QString("code %1").arg(e.first));
    }
};

// No application object is created, so the tests in this class can't rely on an event loop.
QTEST_APPLESS_MAIN(TestErrorMessageTable)
#include "tst_errormessagetable.moc"
