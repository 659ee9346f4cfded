/*
 * Gives the message text for a result code of the account service. Constant rows are copied once
 * into maps when instance() is first used, and both static lookups then only read them. There are
 * two separate ways in: lookup() takes the request's type number and falls back to the general
 * messages, while lookupCode() searches one flat list that knows no request type. The same code
 * can read differently in each, so a caller has to pick the lookup that fits the reply it holds.
 * An empty string means that no text is known.
 */
#include "ErrorMessageTable.h"

// The service's result codes and their messages, one table per map.

namespace {

using Entry = std::pair<int, const char *>;

// Shared by all request types as the fallback of lookup(). A row here is hidden wherever a type's
// own table has the same code: 10060 reads "执行失败" for type 29, which has no such row, but "发送失败"
// for type 30.
const Entry kGeneral[] = {
    {10000, "执行成功"},
    {10060, "执行失败"},
    {11101, "缺少或不符合要求的 productid"},
    {11102, "缺少或不符合要求的 deviceid"},
    {11103, "缺少或不符合要求的 devicetype"},
    {11104, "缺少或不符合要求的 devicetos"},
    {11105, "缺少或不符合要求的 language"},
    {11106, "缺少或不符合要求的 softname"},
    {11107, "缺少或不符合要求的 softversion"},
    {11108, "缺少或不符合要求的 timestamp"},
    {11109, "缺少或不符合要求的 clientip"},
    {11110, "缺少或不符合要求的 datasign"},
    {11120, "时间戳超时"},
};

// /api/v4/imgverify
const Entry kType29[] = {
    {18001, "缺少或不符合要求的 width"},      {18002, "缺少或不符合要求的 height"},
    {18003, "缺少或不符合要求的 length"},     {18004, "缺少或不符合要求的 fontsize"},
    {18201, "缺少或不符合要求的 showverify"},
};

// /api/v4/smsverify
const Entry kType30[] = {
    {10060, "发送失败"},
    {10061, "触发风控，一般发送的频率太高引起的错误"},
    {18005, "缺少或不符合要求的 account"},
    {18006, "缺少或不符合要求的 imgcode"},
    {18007, "缺少或不符合要求的 verifytype"},
    {18008, "缺少或不符合要求的 bindaccount"},
    {18009, "缺少或不符合要求的 usertoken"},
    {19001, "不正确的或超时的（超过20分钟）的imgcode值"},
    {19002,
     "当具体的verifytype 时，帐号是否存在引起的错误；找回密码时，如果account不存在提示此错误"},
    {19003, "当具体的verifytype 时，帐号是否存在引起的错误；如果account存在提示此错误"},
};

// /api/v4/register
const Entry kType31[] = {
    {10060, "注册失败"},
    {10061, "此帐号已注册"},
    {18010, "缺少或不符合要求的 account"},
    {18011, "缺少或不符合要求的 password"},
    {18012, "缺少或不符合要求的 imgcode"},
    {18013, "缺少或不符合要求的 smscode"},
    {19004, "错误的 图形验证码或短信校验码；产生imgcode和smscode的时间都不能超过20分钟"},
};

// /api/v4/login
const Entry kType32[] = {
    {10060, "登录失败"},
    {10061, "帐号不存在"},
    {10062, "帐号密码不一致"},
    {18014, "缺少或不符合要求的 account"},
    {18015, "缺少或不符合要求的 password"},
};

// /api/v4/loginquick
const Entry kType33[] = {
    {10060, "loginquick 登录失败"},
    {18017, "缺少或不符合要求的 account"},
    {18018, "缺少或不符合要求的 imgcode"},
    {18019, "loginquick 缺少或不符合要求的 smscode"},
    {19004, "loginquick 错误的 图形验证码或短信校验码；产生imgcode和smscode的时间都不能超过20分钟"},
};

// /api/v4/forgetpwd
const Entry kType34[] = {
    {10060, "找回密码失败"},
    {10061, "找回密码失败，新旧密码一样"},
    {18021, "缺少或不符合要求的 account"},
    {18022, "缺少或不符合要求的 password"},
    {18023, "缺少或不符合要求的 imgcode"},
    {18024, "缺少或不符合要求的 smscode"},
    {19004, "错误的 图形验证码或短信校验码；产生imgcode和smscode的时间都不能超过20分钟"},
};

// /api/v4/changepwd
const Entry kType35[] = {
    {10060, "修改密码失败"},
    {10061, "修改密码失败"},
    {18025, "修改密码失败"},
    {18026, "修改密码失败"},
    {18027, "修改密码失败"},
    {18028, "修改密码失败"},
    {19004, "错误的 图形验证码或短信校验码；产生imgcode和smscode的时间都不能超过20分钟"},
};

// /api/v4/setpwd
const Entry kType36[] = {
    {10060, "设置密码失败"},
    {18029, "设置密码失败"},
    {18030, "设置密码失败"},
    {18031, "设置密码失败"},
    {19004, "错误的 图形验证码或短信校验码；产生imgcode和smscode的时间都不能超过20分钟"},
    {19005, "设置密码失败"},
};

// /api/v4/changenick
const Entry kType37[] = {
    {10060, "修改昵称失败"},
    {18032, "修改昵称失败"},
    {18033, "修改昵称失败"},
    {18034, "修改昵称失败"},
};

// /api/v4/signout
const Entry kType39[] = {
    {10060, "退出登录失败"},
    {18038, "退出登录失败"},
    {18039, "退出登录失败"},
};

// /api/v4/bindaccount
const Entry kType40[] = {
    {10060, "绑定账号失败"}, {10061, "绑定账号失败"}, {10062, "绑定账号失败"},
    {11003, "绑定账号失败"}, {18040, "绑定账号失败"}, {18041, "绑定账号失败"},
    {18042, "绑定账号失败"}, {18043, "绑定账号失败"}, {18044, "绑定账号失败"},
};

// /api/v4/wechatguid (41 and 51: the two web sign-ins)
const Entry kWebGuid[] = {
    {10011, "缺少或不符合要求的 productid"},
    {10060, "系统异常引起的失败"},
};

// /api/v4/wechatstate
const Entry kType42[] = {
    {11000, "等待登录中"},
    {18045, "缺少logintag,或者logintag不符合要求，32位 0 - 9a - ZA - Z 字符串"},
    {19007, "没有获取到 logintag 记录"},
};

// /api/v4/checktoken
const Entry kType44[] = {
    {10060, "无效Token"},
    {18049, "缺少或不符合要求的 usertoken"},
    {18050, "缺少或不符合要求的 account"},
};

// /api/v4/memprofile
const Entry kType45[] = {
    {10060, "无效Token"},
    {18051, "缺少或不符合要求的 account"},
    {18052, "缺少或不符合要求的 usertoken"},
};

// /api/v4/qrcodegenerate
const Entry kType48[] = {
    {18068, "生成二维码失败"},
    {18069, "生成二维码失败"},
    {18070, "生成二维码失败"},
    {19010, "生成二维码失败"},
};

// /api/v4/safregister
const Entry kType54[] = {
    {10060, "注册失败"}, {10061, "注册失败"}, {18510, "注册失败"}, {18511, "注册失败"},
    {18512, "注册失败"}, {18513, "注册失败"}, {19310, "注册失败"}, {19311, "注册失败"},
    {19312, "注册失败"}, {19313, "注册失败"}, {19314, "注册失败"},
};

// /api/v4/safloginquick
const Entry kType55[] = {
    {10060, "登录失败"},
    {18540, "登录失败"},
    {18541, "登录失败"},
    {18542, "登录失败"},
};

// /api/v4/safbindaccount
const Entry kType56[] = {
    {10060, "绑定账号失败"}, {10061, "绑定账号失败"}, {10062, "绑定账号失败"},
    {18530, "绑定账号失败"}, {18531, "绑定账号失败"}, {18532, "绑定账号失败"},
    {18533, "绑定账号失败"}, {18534, "绑定账号失败"}, {19310, "绑定账号失败"},
    {19311, "绑定账号失败"}, {19312, "绑定账号失败"}, {19313, "绑定账号失败"},
    {19314, "绑定账号失败"},
};

// /api/v4/safsmsverify
const Entry kType57[] = {
    {10060, "发送失败"}, {10061, "发送失败"}, {18045, "发送失败"}, {18521, "发送失败"},
    {18522, "发送失败"}, {18523, "发送失败"}, {18524, "发送失败"}, {18525, "发送失败"},
    {18526, "发送失败"}, {28001, "发送失败"}, {28002, "发送失败"},
};

// /api/v4/virtualactregister
const Entry kType58[] = {
    {10060, "注册失败"}, {10061, "注册失败"}, {10062, "注册失败"},
    {18017, "注册失败"}, {18018, "注册失败"},
};

// Searched by lookupCode() alone, and not merged with the tables above. Where codes overlap the
// texts may differ: 11120 is "缺少或错误的参数 timestamp" here and "时间戳超时" in kGeneral. The negative codes
// occur only here, so lookup() finds nothing for them.
const Entry kCodes[] = {
    {-40005, "请求失败"},
    {-40004, "请求失败"},
    {-40003, "请求失败"},
    {-40001, "请求失败"},
    {-25003, "请求失败"},
    {-25002, "请求失败"},
    {-25001, "请求失败"},
    {-24001, "短信验证码错误或者过期"},
    {-23023, "一键登录认证失败，原因是"},
    {-23022, "账号操作失败"},
    {-23020, "账号异常，请联系客服"},
    {-23019, "触发风控"},
    {-23018, "账号操作失败"},
    {-23017, "账号操作失败"},
    {-23015, "账号操作失败"},
    {-23014, "账号操作失败"},
    {-23013, "找回密码失败"},
    {-23012, "账号操作失败"},
    {-23011, "两次密码不一致"},
    {-23010, "账号密码不一致"},
    {-23009, "账号操作失败"},
    {-23008, "账号操作失败"},
    {-23007, "账号不存在"},
    {-23006, "账号操作失败"},
    {-23005, "账号操作失败"},
    {-23004, "账号不存在"},
    {-23003, "登录失败"},
    {-23002, "账号注册失败"},
    {-23001, "账号已经注册"},
    {-22002, "token无效"},
    {-22001, "token过期"},
    {-13002, "校验sign失败"},
    {-13001, "sign时间过期"},
    {-12002, "找回密码接口中sign校验错误"},
    {-12001, "账号格式不合法"},
    {-11000, "客户端参数格式错误 / 为空等"},
    {10000, "请求成功"},
    {11101, "缺少或错误的参数 productid"},
    {11102, "缺少或错误的参数 deviceid"},
    {11103, "缺少或错误的参数 devicetype"},
    {11104, "缺少或错误的参数 deviceos"},
    {11105, "缺少或错误的参数 language"},
    {11106, "缺少或错误的参数 softname"},
    {11107, "缺少或错误的参数 softversion"},
    {11108, "缺少或错误的参数 timestamp"},
    {11109, "缺少或错误的参数 clientip"},
    {11110, "缺少或错误的参数 datasign"},
    {11111, "缺少或错误的请求参数"},
    {11112, "缺少或错误的请求参数"},
    {11113, "缺少或错误的请求参数"},
    {11120, "缺少或错误的参数 timestamp"},
    {12001, "缺少或错误的参数 account"},
    {12002, "缺少或错误的参数 usertoken"},
    {12003, "缺少或错误的参数 password"},
    {12006, "缺少或错误的参数 imgcode"},
    {12007, "缺少或错误的参数 smscode"},
    {12008, "缺少或错误的请求参数"},
    {12009, "缺少或错误的请求参数"},
    {12010, "缺少或错误的请求参数"},
    {12011, "缺少或错误的请求参数"},
    {12012, "缺少或错误的请求参数"},
    {12013, "缺少或错误的请求参数"},
    {12015, "缺少或错误的请求参数"},
    {12016, "缺少或错误的请求参数"},
    {12017, "缺少或错误的请求参数"},
    {12018, "缺少或错误的请求参数"},
    {12019, "缺少或错误的请求参数"},
    {12020, "缺少或错误的请求参数"},
    {12021, "缺少或错误的请求参数"},
    {12022, "缺少或错误的请求参数"},
    {12023, "缺少或错误的请求参数"},
    {12025, "缺少或错误的请求参数"},
    {12026, "缺少或错误的请求参数"},
    {12027, "缺少或错误的请求参数"},
    {12028, "缺少或错误的请求参数"},
    {12032, "缺少或错误的请求参数"},
    {12033, "缺少或错误的请求参数"},
    {12035, "缺少或错误的请求参数"},
    {12036, "缺少或错误的请求参数"},
    {12038, "缺少或错误的请求参数"},
    {12039, "缺少或错误的请求参数"},
    {12050, "缺少或错误的请求参数"},
    {12051, "缺少或错误的请求参数"},
    {12052, "缺少或错误的请求参数"},
    {12053, "缺少或错误的请求参数"},
    {12055, "缺少或错误的参数 logintag"},
    {12056, "缺少或错误的请求参数"},
    {12057, "缺少或错误的请求参数"},
    {12058, "缺少或错误的请求参数"},
    {12059, "缺少或错误的请求参数"},
    {12062, "缺少或错误的请求参数"},
    {12063, "缺少或错误的请求参数"},
    {12065, "缺少或错误的请求参数"},
    {12066, "缺少或错误的请求参数"},
    {12067, "缺少或错误的请求参数"},
    {12068, "缺少或错误的请求参数"},
    {12069, "缺少或错误的请求参数"},
    {12070, "缺少或错误的请求参数"},
    {12071, "缺少或错误的请求参数"},
    {12072, "缺少或错误的请求参数"},
    {13001, "请求失败"},
    {13002, "请求失败"},
    {13003, "请求失败"},
    {13005, "请求失败"},
    {13006, "请求失败"},
    {13007, "请求失败"},
    {13008, "请求失败"},
    {13009, "请求失败"},
    {13010, "请求失败"},
    {13011, "请求失败"},
    {13012, "请求失败"},
    {13013, "请求失败"},
    {13015, "请求失败"},
    {13016, "请求失败"},
    {13017, "请求失败"},
    {13018, "请求失败"},
    {13019, "请求失败"},
    {13020, "请求失败"},
    {13021, "请求失败"},
    {13022, "请求失败"},
    {13023, "请求失败"},
    {13025, "请求失败"},
    {13026, "请求失败"},
    {13027, "请求失败"},
    {13028, "请求失败"},
    {13029, "请求失败"},
    {13030, "请求失败"},
    {13031, "请求失败"},
    {13032, "请求失败"},
    {13033, "请求失败"},
    {13035, "请求失败"},
    {13036, "请求失败"},
    {13037, "请求失败"},
    {13038, "请求失败"},
    {13039, "请求失败"},
    {13050, "请求失败"},
    {13051, "请求失败"},
    {13052, "请求失败"},
    {13053, "请求失败"},
    {13055, "请求失败"},
    {13056, "请求失败"},
    {13057, "请求失败"},
    {13058, "请求失败"},
    {13059, "请求失败"},
    {13060, "请求失败"},
    {13061, "请求失败"},
    {13062, "请求失败"},
    {13065, "请求失败"},
    {13066, "请求失败"},
    {13067, "请求失败"},
    {13068, "请求失败"},
    {13069, "请求失败"},
    {13070, "请求失败"},
    {13071, "请求失败"},
    {13072, "请求失败"},
    {13073, "请求失败"},
    {13075, "请求失败"},
    {13076, "请求失败"},
    {13077, "请求失败"},
    {13078, "请求失败"},
    {13079, "请求失败"},
    {13080, "请求失败"},
    {13081, "请求失败"},
    {13082, "请求失败"},
    {13083, "请求失败"},
    {13085, "请求失败"},
    {13086, "请求失败"},
    {13087, "请求失败"},
    {13088, "请求失败"},
    {13089, "请求失败"},
    {13090, "请求失败"},
    {13091, "请求失败"},
    {13092, "请求失败"},
    {13093, "请求失败"},
    {20101, "请求失败"},
    {20102, "请求失败"},
    {28000, "短信发送失败"},
    {28001, "短信发送失败"},
    {28100, "短信发送失败"},
    {28200, "触发短信发送风控"},
    {30000, "流量或安全超过限制"},
    {30001, "流量或安全超过限制"},
    {31000, "黑名单"},
    {31001, "黑名单"},
    {50000, "服务暂时不可用，请稍后再试"},
    {52000, "服务暂时不可用，请稍后再试"},
    {52001, "服务暂时不可用，请稍后再试"},
    {52002, "服务暂时不可用，请稍后再试"},
    {52003, "服务暂时不可用，请稍后再试"},
    {52005, "服务暂时不可用，请稍后再试"},
    {52006, "服务暂时不可用，请稍后再试"},
    {52007, "服务暂时不可用，请稍后再试"},
    {52008, "服务暂时不可用，请稍后再试"},
    {52009, "服务暂时不可用，请稍后再试"},
    {52010, "服务暂时不可用，请稍后再试"},
    {52011, "服务暂时不可用，请稍后再试"},
    {52012, "服务暂时不可用，请稍后再试"},
    {52013, "服务暂时不可用，请稍后再试"},
    {52015, "服务暂时不可用，请稍后再试"},
    {52100, "服务暂时不可用，请稍后再试"},
    {52101, "服务暂时不可用，请稍后再试"},
    {52102, "服务暂时不可用，请稍后再试"},
    {52500, "服务暂时不可用，请稍后再试"},
    {52600, "服务暂时不可用，请稍后再试"},
    {53000, "服务暂时不可用，请稍后再试"},
    {53001, "服务暂时不可用，请稍后再试"},
    {53002, "服务暂时不可用，请稍后再试"},
    {53005, "服务暂时不可用，请稍后再试"},
};

// Taking the array by reference lets the compiler deduce N, so a row added to a table needs no
// count changed; for kType29 N is 5. The texts are copied into strings owned by the map.
template <size_t N> std::map<int, std::string> mapOf(const Entry (&entries)[N])
{
    std::map<int, std::string> m;
    // emplace() does not overwrite: if a table held a code twice, the first row would stay and the
    // later one be dropped silently.
    for (const Entry &e : entries)
        m.emplace(e.first, e.second);
    return m;
}

} // namespace

// The two fills write to different maps, so their order is free. Both must be done before a lookup
// runs, which instance() ensures by handing out the table only once it is built.
ErrorMessageTable::ErrorMessageTable()
{
    fillInterfaceMessages();
    fillCodeMessages();
}

ErrorMessageTable::~ErrorMessageTable() = default;

// Built at first use rather than at program start, so other static objects can look up messages
// while they are being constructed. The language lets one thread build it while others wait. Later
// access takes no lock because the lookups only read; code that changed a map afterwards would
// need one.
ErrorMessageTable &ErrorMessageTable::instance()
{
    // A throwing constructor leaves it unbuilt; the next call builds it again.
    static ErrorMessageTable table;
    return table;
}

// The keys are the request type numbers that callers pass to lookup(), so a number here has to
// agree with the one used for the request. Types without a line, such as 38 and 43, are still
// answered from the general messages: lookup(38, 10060) gives "执行失败".
void ErrorMessageTable::fillInterfaceMessages()
{
    for (const Entry &e : kGeneral)
        generalMessages.emplace(e.first, e.second);
    interfaceMessages[29] = mapOf(kType29);
    interfaceMessages[30] = mapOf(kType30);
    // 10061 shows why the tables are kept per type: it means an account that already exists for
    // 31, an account that does not exist for 32, and requests sent too often for 30.
    interfaceMessages[31] = mapOf(kType31);
    interfaceMessages[32] = mapOf(kType32);
    // The texts of 33 carry the word loginquick in the rows for 10060, 18019 and 19004, which sets
    // them apart from the same codes under other types.
    interfaceMessages[33] = mapOf(kType33);
    interfaceMessages[34] = mapOf(kType34);
    // Apart from 19004, the rows of 35 share one text, so the message tells the user which
    // operation failed but not why; the code itself is needed to tell the causes apart.
    interfaceMessages[35] = mapOf(kType35);
    interfaceMessages[36] = mapOf(kType36);
    interfaceMessages[37] = mapOf(kType37);
    interfaceMessages[39] = mapOf(kType39);
    interfaceMessages[40] = mapOf(kType40);
    // 41 and 51 get a copy each of the same rows. An edit to kWebGuid reaches both; a text meant
    // for one of them needs a table of its own.
    interfaceMessages[41] = mapOf(kWebGuid);
    interfaceMessages[51] = mapOf(kWebGuid);
    // 11000 is a waiting state here, not a failure: its text says that the sign-in is still
    // pending.
    interfaceMessages[42] = mapOf(kType42);
    interfaceMessages[44] = mapOf(kType44);
    // For 44 and 45 the code 10060, a plain failure in kGeneral, reads as an invalid token.
    interfaceMessages[45] = mapOf(kType45);
    interfaceMessages[48] = mapOf(kType48);
    interfaceMessages[54] = mapOf(kType54);
    interfaceMessages[55] = mapOf(kType55);
    // 54 and 56 share the codes 19310 to 19314, yet the text names a failed registration for 54
    // and a failed account binding for 56.
    interfaceMessages[56] = mapOf(kType56);
    // 18045 is about the logintag under 42 but a failed sending under 57, so a wrong type number
    // gives a plausible yet misleading text.
    interfaceMessages[57] = mapOf(kType57);
    interfaceMessages[58] = mapOf(kType58);
}

// Fills only the flat list, from which lookupCode() reads; nothing from here reaches lookup().
void ErrorMessageTable::fillCodeMessages()
{
    for (const Entry &e : kCodes)
        codeMessages.emplace(e.first, e.second);
}

// Tries the type's own table first, then the general one. lookup(32, 10061) stops at the first
// with "帐号不存在"; lookup(32, 11120) misses there and gets "时间戳超时" from the second; lookup(32, 12345)
// misses both and returns an empty string. The result is a copy that the caller may keep.
std::string ErrorMessageTable::lookup(int interfaceType, int code)
{
    const ErrorMessageTable &table = instance();
    // find() rather than operator[], which would insert an empty table for an unknown type and
    // cannot be used on a const map.
    const auto type = table.interfaceMessages.find(interfaceType);
    if (type != table.interfaceMessages.end()) {
        const auto found = type->second.find(code);
        if (found != type->second.end())
            return found->second;
    }
    // Reached for an unknown type and also for a known type that lacks the code. Without the
    // second case the parameter errors 11101 to 11120, listed once in kGeneral, would have no text
    // for any type.
    const auto general = table.generalMessages.find(code);
    return general != table.generalMessages.end() ? general->second : std::string();
}

// Has no fallback: 10060 is not in the flat list, so lookupCode(10060) returns an empty string
// although lookup() has a text for it. No row holds an empty text, so an empty result means an
// unlisted code.
std::string ErrorMessageTable::lookupCode(int code)
{
    const ErrorMessageTable &table = instance();
    const auto found = table.codeMessages.find(code);
    return found != table.codeMessages.end() ? found->second : std::string();
}
