// The Portuguese (Brazil) warning texts (every id but 22, which stays English).
#include "Basic/APP/WarnTexts/detail/Blocks.h"

namespace warntexts::detail {
namespace {

// Leaving a row out is allowed: Complete then puts the English text in its place, as it does for
// 22. A row with an empty text is not the same, because Complete compares only the ids; the row
// would count as held and keep the English text out of the block. The accented letters stand in
// narrow literals, so under UTF-8, the default of g++ and clang, a letter such as ã takes two
// bytes, and a length counted in char exceeds the number of letters.
constexpr AFX_STRING_RESOURCE kTexts[] = {
    {1, "Memória insuficiente.\nFeche imediatamente outros aplicativos ou desenhos !"},
    {2, "Memória insuficiente.\nOs aplicativos podem ficar lentos !"},
    {3, "Ocorreu um erro durante a conversão de cadeia UNICODE !\nO aplicativo continuará sem interrupção !"},
    {4, "Uma ou mais separações não têm linha de corte !"},
    {5, "Arquivo em uso no momento !  Não é possível processá-lo ! "},
    {6, "Nada selecionado !"},
    {7, "Este arquivo é somente leitura. Salve-o com outro nome de arquivo !"},
    {8, "Nenhum polígono selecionado !"},
    {9, "Não foi possível encontrar a calibração de produção !"},
    {10, "Falha na medição ! A amostra foi convertida para o último valor válido."},
    {11, "Se você usar o modo de gravação 'cilíndrico' ou 'cilíndrico inverso', poderá usar o arquivo resultante em expositoras multifeixe !"},
    {12, "Nenhuma ajuda disponível. Talvez o arquivo Help.txt no diretório de dados esteja incorreto !"},
    {13, "Nenhum cursor predefinido disponível. \nTalvez o arquivo não exista ou o acesso tenha sido negado !"},
    {14, "Arquivo da área de transferência inválido !"},
    {15, "Feche o arquivo da área de transferência e tente novamente !"},
    {16, "Algumas separações foram desmarcadas. Seus parâmetros de retícula resultariam em um tamanho de arquivo diferente do da primeira separação selecionada !"},
    {17, "Nome de cliente inválido !"},
    {18, "Insira um nome de catálogo de cores válido !"},
    {19, "A cor base de algumas separações não foi encontrada no catálogo de cores !"},
    {20, "Memória insuficiente para a visualização !"},
    {21, "Insira um nome de curva válido !"},
    {23, "Há arquivos demais selecionados para a combinação !\nO último arquivo selecionado será ignorado !"},
    {24, "O preenchimento não pode ser concluído por falta de memória !\nInicie o preenchimento novamente para concluí-lo !"},
    {25, "O relevo requer pelo menos uma separação !\nSe houver mais separações, somente a primeira será usada !"},
    {26, "O desenho tem uma ou mais máscaras. Mescle a máscara antes de selecionar o logotipo livre !"},
    {29, "Não é possível salvar um arquivo em uma unidade somente leitura.\nEscolha outra unidade !"},
    {30, "A forma é pequena demais para a visualização !"},
    {31, "O catálogo de cores é somente leitura !\nNão é possível acrescentar cores !"},
    {32, "Uma ou mais cores já existem no catálogo de cores e não puderam ser substituídas !"},
    {33, "O valor de deslocamento será alterado devido às limitações do formato de arquivo Image7000 !\nO formato de arquivo Image7000 só consegue armazenar valores de deslocamento que correspondam exatamente à resolução Y !"},
    {34, "A variante de cor está bloqueada. Nenhuma alteração pôde ser aplicada !"},
    {35, "O arquivo já está aberto !\nUse arrastar e soltar para exportar a variante de cor !"},
};

}  // namespace

// Feeds the kBlocks row 0x0416. The vector that Complete builds from it begins with these 32 rows
// and ends with the English id 22, 33 in all. That vector lasts for one pass of the registration
// loop, while the string literals used in the rows exist for the whole run of the program.
std::span<const AFX_STRING_RESOURCE> PortugueseTexts()
{
    // The element type is const, so a caller can read the shared rows through the span but not
    // change them.
    return kTexts;
}

}  // namespace warntexts::detail
