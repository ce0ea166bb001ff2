// The Chinese (Simplified) warning texts: ids 1 to 18, 20 and 21 (19 and the later ids stay
// English).
#include "Basic/APP/WarnTexts/detail/Blocks.h"

namespace warntexts::detail {
namespace {

// These 20 rows leave Complete to append 13 English ones: 19, 22 to 26 and 29 to 35. Id 11 quotes
// with the curly marks “ and ”; a plain double quote would end the literal.
constexpr AFX_STRING_RESOURCE kTexts[] = {
    {1, "内存不足。\n请立即关闭其他应用程序或设计 !"},
    {2, "内存不足。\n应用程序可能运行缓慢 !"},
    {3, "UNICODE 字符串转换时出错 !\n应用程序将继续运行，不会中断 !"},
    {4, "一个或多个分色没有裁切线 !"},
    {5, "文件正在使用中 !  无法处理 ! "},
    {6, "未选择任何内容 !"},
    {7, "此文件为只读文件。必须另存为其他文件名 !"},
    {8, "未选择多边形 !"},
    {9, "找不到生产校准 !"},
    {10, "测量失败 ! 样本已恢复为上一个有效值。"},
    {11, "如果使用“圆柱”或“反向圆柱”雕刻模式，生成的文件可用于多光束曝光机 !"},
    {12, "没有可用的帮助。数据目录中的 Help.txt 可能不正确 !"},
    {13, "没有可用的预定义光标。 \n文件可能不存在或访问被拒绝 !"},
    {14, "剪贴板文件无效 !"},
    {15, "请关闭剪贴板文件后重试 !"},
    {16, "部分分色已被取消选择。它们的加网参数会导致文件大小与第一个选定分色不同 !"},
    {17, "客户名称无效 !"},
    {18, "请输入有效的色谱名称 !"},
    {20, "内存不足，无法预览 !"},
    {21, "请输入有效的曲线名称 !"},
};

}  // namespace

// Called through the kBlocks row for 0x0804, once while the library loads.
std::span<const AFX_STRING_RESOURCE> ChineseTexts()
{
    return kTexts;
}

}  // namespace warntexts::detail
