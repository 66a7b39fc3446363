#include "platform/CommonCharacters.h"

#include <unicode/ucnv.h>
#include <unicode/utrans.h>

#include <bitset>
#include <memory>
#include <string_view>
#include <vector>

namespace tanvo::CommonCharacters {

namespace {

// The commonest characters of Chinese text in simplified writing, roughly from the most
// frequent on: function words, numbers, the words of news, work and daily life.
constexpr std::u16string_view topChinese =
    u"的一是了不在有人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得"
    u"经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事"
    u"平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题"
    u"党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被"
    u"干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更"
    u"单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研"
    u"界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何除消"
    u"构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁"
    u"价严龙飞";

// The next thousand or so of Chinese text, then the surnames and the characters of given names
// that most Chinese names are written with.
constexpr std::u16string_view commonChinese =
    u"首底液官德随病苏失尔死讲配女黄推显谈罪神艺呢席含企望密批营项防举球英氧势告李台落木帮轮破亚师围注远字材排供河态封另施减树溶"
    u"怎止案言士均武固叶鱼波视仅费紧爱左章早朝害续轻服试食充兵源判护司足某练差致板田降黑犯负击范继兴似余坚曲输修故城夫够送笔船占"
    u"右财吃富春职觉汉画功巴跟虽杂检吸助升阳互初创抗考投坏策古径换未跑留钢曾端责站简述钱副尽帝射草冲承独令限阿宣环双请超微让控州"
    u"良轴找否纪益依优顶础载倒房突坐粉敌略客袁冷胜绝析块剂测丝协诉念陈仍罗盐友洋错苦夜刑移频逐靠混母短皮终聚汽村云哪既距卫停烈央"
    u"察烧迅境若印洲刻括激孔搞甚室待核校散侵吧甲游久菜味旧模湖货损预阻毫普稳乙妈植息扩银语挥酒守拿序纸医缺雨吗针刘啊急唱误训愿审"
    u"附获茶鲜粮斤孩脱硫肥善演父渐血欢械掌歌沙刚攻谓盾讨晚粒乱燃矛乎杀药宁鲁贵钟煤读班伯香介迫句丰培握兰担弦蛋沉假穿执答乐谁顺烟"
    u"缩征脸喜松脚困异免背星福买染井概慢怕磁倍祖皇促静补评翻肉践尼衣宽扬棉希伤操垂秋宜氢套督振架亮末宪庆编牛触映雷销诗座居抓裂胞"
    u"呼娘景威绿晶厚盟衡鸡孙延危胶屋乡临陆顾掉呀灯岁措束耐剧玉赵跳哥季课凯胡额款绍卷齐伟蒸殖永宗苗川炉岩弱零杨奏沿露杆探滑镇饭浓"
    u"航怀赶库夺伊灵税途灭赛归召鼓播盘裁险康唯录菌纯借糖盖横符私努堂域枪润幅哈竟熟虫泽脑壤碳欧遍侧寨敢彻虑斜薄庭纳弹饲伸折麦湿暗"
    u"荷瓦塞床筑恶户访塔奇透梁刀旋迹卡遇份毒泥退洗摆灰彩卖耗夏择忙铜献硬予繁圈雪函亦抽篇阵阴丁尺追堆雄迎泛爸楼避谋吨野猪旗累偏典"
    u"馆索秦脂潮爷豆忽托惊塑遗愈朱替纤粗倾尚痛楚谢奋购磨君池旁碎骨监捕弟暴割贯殊释词亡壁顿宝午尘闻揭炮残冬桥妇警综招吴付浮遭徐您"
    u"摇谷赞箱隔订男吹园纷唐败宋玻巨耕坦荣闭湾键凡驻锅救恩剥凝齿截炼麻纺禁废盛版缓净睛昌婚涉筒嘴插岸朗庄街藏姑贸腐奴啦惯乘伙恢匀"
    u"纱扎辩耳彪臣亿璃抵脉秀萨俄网舞店喷纵寸汗挂洪贺闪爆津稻墙软勇像滚蒙芳肯坡柱荡腿仪旅尾冰贡登黎削钻勒逃障郭峰币港伏轨亩毕擦莫"
    u"刺浪秘援株健售股岛甘泡睡童铸汤休汇舍牧绕炸哲绩朋淡尖启陷柴呈徒颜泪稍忘蓝拖洞授镜辛壮锋贫虚弯摩泰幼廷尊窗纲弄隶疑氏宫姐震瑞"
    u"怪尤琴循描膜违夹腰缘珠穷森枝竹沟催绳忆邦剩幸浆栏拥牙礼滤纹罢拍咱喊袖埃勤罚焦潜伍墨欲缝姓刊饱仿奖鬼丽跨默挖链扫喝袋炭污幕诸"
    u"励梅奶洁灾舟鉴抱毁懂寒智寄届跃渡挑丹艰贝碰拔爹戴码梦芽熔赤渔哭敬颗奔仲虎稀妹乏珍申桌遵允隆螺仓魏锐晓兼隐碍赫拨忠肃牵抢博巧"
    u"壳兄杜讯诚碧祥柯页巡矩悲灌龄伦票寻桂铺圣恐恰郑趣抬荒腾贴柔滴猛阔辆妻填撤储签闹扰紫砂递戏吊陶伐喂疗瓶婆抚臂摸忍虾邻胸巩挤偶"
    u"弃槽劲乳邓吉仁烂砖租乌舰伴瓜浅暂燥柳迷暖牌胆详踏瓷谱呆宾糊洛辉愤竞隙怒粘乃绪肩籍敏涂皆侦悬掘享纠醒狂锁淀恨霸爬赏逆玩陵祝秒"
    u"浙貌役彼悉鸭趋凤晨畜辈秩卵署梯炎滩棋驱筛峡冒啥寿译浸泉帽迟疆贷漏稿冠嫩胁芯牢叛蚀奥鸣岭羊凭串塘绘酵融盆锡庙筹冻辅摄袭筋拒僚"
    u"旱扭侨凉挺碗栽炒杯患劝豪辽勃鸿旦吏拜狗埋掩饮搬骂辞勾扣估蒋绒雾丈朵姆拟宇辑陕雕偿蓄崇剪倡厅咬驶薯刷斥番赋奉佛浇漫曼扇钙桃扶"
    u"仔返俗亏腔鞋覆框悄叔撞骗勘旺沸孤吐孟渠屈疾妙惜仰狠胀谐抛桑岗嘛衰盗渗脏赖涌甜曹阅肌厉纬毅昨伪症煮叹钉搭茎笼酷偷弓恒杰坑鼻翼"
    u"叙狱罐络棚抑膨蔬寺骤穆冶枯册尸绅牺焰轰欣晋瘦御锦丧旬搜扑邀亭迈舒脆闲忧顽羽涨卸仗陪辟惩杭姚肚捉飘漂昆欺吾郎汁呵饰萧雅邮迁燕"
    u"撒姻赴宴烦债帐斑铃旨醇董饼雏姿拌傅腹妥揉贤拆歪葡丢浩徽昂垫挡览贪慰缴汪慌冯诺姜谊凶劣耀昏躺盈骑乔溪丛卢抹闷咨刮驾悟摘掷颇幻"
    u"柄惠惨佳仇腊窝涤剑瞧堡泼葱罩霍胎苍滨俩湘砍霞邵萄疯淮遂熊宿档戈驳嫂裕徙箭捐肠撑晒辨殿莲摊搅酱屏疫哀蔡堵沫皱畅叠阁莱敲辖钩痕"
    u"坝巷饿祸丘玄溜曰逻彭尝卿妨艇吞韦怨矮歇"
    u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石"
    u"廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤"
    u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉萍红娥玲芬燕彬鹏辉建国志文斌宇浩凯晨欣怡婷雪琳颖佳梅兰菊凤云飞宏峰波鑫洁"
    u"慧倩丹妍萱涵睿轩博梓俊嘉豪婉淑蕾薇莹璐瑶琪晶亮海春生德福祥荣贵庆兴成永胜利忠义礼仁智安康宁泰";

// Japanese text: the kanji of its commonest words in their Japanese forms (会, 気, 実, 駅…),
// those of business letters and of the commonest family and given names.
constexpr std::u16string_view topJapanese =
    u"日本人年大一中出上分生事自者見行方前後気実発時間関対変広県円駅売読図楽単戦労働様込沢浜辺桜験検権歳転伝児営覚両価帰続総応払"
    u"歩乗黒悪薬鉄拡済処姉寝仏恵斎鈴橋遠話語書聞飲曜週昼晩毎東電車買貸借員題説確認連絡届申資料議録報担当御願頂伺拝敬宛殿氏君達私"
    u"僕俺彼誰何所場物入来言思持使作食休待始終開閉送返切取付決定予約用意合同全部半以下外内左右月秒火水木金土朝夜今昨明先次新古高"
    u"安長短小多少早遅近強弱良正直真白赤青色山川田村林森石井本原野口島崎藤佐伊加渡辺松竹梅太郎夫子美花香奈菜翔陽翼蓮悠結葵愛優理"
    u"沙咲彩絵智裕誠健博隆浩宏和弘幸昭英雄男也哉之介輔助樹彦典史枝代江恭岡阪福宮城静群馬埼玉千葉神京都府道区町市丁目番号株式会社"
    u"課部係業務経理手紙件名本文添付承知致存申上拝見失礼了解検討対応変更確定";

// Korean text: the syllables of its commonest words and endings, then those of the commonest
// family names and given names.
constexpr std::u16string_view topHangul =
    u"이다는의에가을하고지기서로사도수대리자한어나정일보아시해부인전상경요제있주것게면라들국구여우적문장원성만오소중방무관거동신위"
    u"발연회생화업선내공음분세조니학실및현비결물식간개그되습미통입단계당러마까치데건행명야진외과저모처점차민약호용추각재산표안영번타"
    u"운설본력후말바터금양심복으를은와했였며던든겠씨님께었았할함될된됩됐합또더잘못않없같많좋알싶때너디언누왜떻얼늘월년준료확락탁감"
    u"죄송녕십드립랍래런냐예특따뿐쯤큼밖럼김박최강윤장임황송류홍손배백허남심노곽엄채천변염석길왕옥육맹탁편봉혜희철훈숙순승태형광규"
    u"종근환혁찬빈율린직팀담획검토청취참불목토매난번기억했던될까요죠네래요군요세요에요어요아요워요줘요봐요해요돼요게요";

// Thai letters and signs by how much of Thai text each is: the two dozen that are most of it
// (two and a half in a hundred characters or more each), those of a hundredth or so, the
// letters of loanwords and formal writing, and the letters and signs few words use or none
// any more (ฃ ฅ ฦ), with the Thai digits.
constexpr std::u16string_view topThai = u"านรอกเงมยลวดทตสหคปบ\u0E31\u0E35\u0E34\u0E48\u0E49";
constexpr std::u16string_view commonThai = u"จะขใไแพชโำ\u0E38\u0E39\u0E37\u0E36\u0E47\u0E4C";
constexpr std::u16string_view everydayThai = u"ผถภณธซศษญฟ";

constexpr char32_t firstIdeograph = 0x4E00;
constexpr int ideographCount = 0xA000 - 0x4E00;
constexpr char32_t firstHangulSyllable = 0xAC00;
constexpr int hangulSyllableCount = 11172;

struct Tables {
    std::bitset<ideographCount> topIdeographs;
    std::bitset<ideographCount> commonIdeographs;
    std::bitset<ideographCount> everydayIdeographs;
    std::bitset<hangulSyllableCount> topHangul;
    std::bitset<hangulSyllableCount> everydayHangul;
};

template <size_t N>
void mark(std::bitset<N>& set, std::u16string_view characters, char32_t first)
{
    for (const char16_t c : characters)
        if (c >= first && c < first + N)
            set.set(c - first);
}

// `simplified` in the traditional writing of Taiwan and Hong Kong (發, 會, 這…), by ICU's
// transliteration; empty when ICU lacks it.
std::u16string traditional(std::u16string_view simplified)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UTransliterator, void (*)(UTransliterator*)> transliterator(
        utrans_openU(u"Hans-Hant", -1, UTRANS_FORWARD, nullptr, 0, nullptr, &status), utrans_close);
    if (U_FAILURE(status))
        return {};
    std::u16string text(simplified);
    // Every character maps to one; the room is there for any that would map to more.
    text.resize(simplified.size() * 2);
    int32_t length = int32_t(simplified.size());
    int32_t limit = length;
    utrans_transUChars(transliterator.get(), text.data(), &length, int32_t(text.size()), 0, &limit, &status);
    if (U_FAILURE(status))
        return {};
    text.resize(size_t(length));
    return text;
}

// The characters that the byte pairs of rows `firstLead`…`lastLead` and of the trail bytes in
// `trails` give in `charset` (the everyday area of a national set).
template <size_t N>
void markEncoded(std::bitset<N>& set, char32_t first, const char* charset, int firstLead, int lastLead,
                 std::initializer_list<std::pair<int, int>> trails)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(charset, &status), ucnv_close);
    if (U_FAILURE(status))
        return;
    for (int lead = firstLead; lead <= lastLead; ++lead)
        for (const auto& [firstTrail, lastTrail] : trails)
            for (int trail = firstTrail; trail <= lastTrail; ++trail) {
                const char bytes[2] = {char(lead), char(trail)};
                UChar unit[2];
                status = U_ZERO_ERROR;
                const int32_t length = ucnv_toUChars(converter.get(), unit, 2, bytes, 2, &status);
                if (U_SUCCESS(status) && length == 1 && unit[0] >= first && unit[0] < first + N)
                    set.set(unit[0] - first);
            }
}

const Tables& tables()
{
    static const Tables built = [] {
        Tables t;
        mark(t.topIdeographs, topChinese, firstIdeograph);
        mark(t.topIdeographs, traditional(topChinese), firstIdeograph);
        mark(t.topIdeographs, topJapanese, firstIdeograph);
        mark(t.commonIdeographs, commonChinese, firstIdeograph);
        mark(t.commonIdeographs, traditional(commonChinese), firstIdeograph);
        // GB 2312's first level, Big5's frequent characters, JIS X 0208's first level.
        markEncoded(t.everydayIdeographs, firstIdeograph, "GBK", 0xB0, 0xD7, {{0xA1, 0xFE}});
        markEncoded(t.everydayIdeographs, firstIdeograph, "Big5", 0xA4, 0xC6, {{0x40, 0x7E}, {0xA1, 0xFE}});
        markEncoded(t.everydayIdeographs, firstIdeograph, "EUC-JP", 0xB0, 0xCF, {{0xA1, 0xFE}});
        t.everydayIdeographs |= t.topIdeographs | t.commonIdeographs;
        mark(t.topHangul, topHangul, firstHangulSyllable);
        markEncoded(t.everydayHangul, firstHangulSyllable, "EUC-KR", 0xB0, 0xC8, {{0xA1, 0xFE}});
        t.everydayHangul |= t.topHangul;
        return t;
    }();
    return built;
}

}  // namespace

Frequency ofIdeograph(char32_t c)
{
    if (c < firstIdeograph || c >= firstIdeograph + ideographCount)
        return Frequency::rare;
    const Tables& t = tables();
    const size_t index = c - firstIdeograph;
    if (t.topIdeographs.test(index))
        return Frequency::top;
    if (t.commonIdeographs.test(index))
        return Frequency::common;
    return t.everydayIdeographs.test(index) ? Frequency::everyday : Frequency::rare;
}

Frequency ofHangulSyllable(char32_t c)
{
    if (c < firstHangulSyllable || c >= firstHangulSyllable + hangulSyllableCount)
        return Frequency::rare;
    const Tables& t = tables();
    const size_t index = c - firstHangulSyllable;
    if (t.topHangul.test(index))
        return Frequency::top;
    return t.everydayHangul.test(index) ? Frequency::everyday : Frequency::rare;
}

Frequency ofThai(char32_t c)
{
    if (c > 0xFFFF)
        return Frequency::rare;
    const auto holds = [c](std::u16string_view set) { return set.find(char16_t(c)) != std::u16string_view::npos; };
    if (holds(topThai))
        return Frequency::top;
    if (holds(commonThai))
        return Frequency::common;
    return holds(everydayThai) ? Frequency::everyday : Frequency::rare;
}

}  // namespace tanvo::CommonCharacters
