// The Spanish warning texts (every id but 22, which stays English).
#include "Basic/APP/WarnTexts/detail/Blocks.h"

namespace warntexts::detail {
namespace {

// Pairs each warning id with its Spanish text, and SpanishTexts hands the whole table out as a
// read-only view. The rows run in ascending id order, with gaps at 22, 27 and 28. The gap at 22
// matters: the tests expect a Spanish thread to get the English text for that id, so a translated
// row here would have to be matched there. The tests count 27 and 28 as ids that are not held. The
// texts must stay valid UTF-8, which the tests check for each held id, and a \n inside a text is a
// line break in the message.
constexpr AFX_STRING_RESOURCE kTexts[] = {
    {1, "Memoria insuficiente.\n¡Cierre de inmediato otras aplicaciones o diseños !"},
    {2, "Memoria insuficiente.\n¡Las aplicaciones pueden funcionar lentamente !"},
    {3, "¡Se produjo un error durante la conversión de cadenas UNICODE !\n¡La aplicación continuará sin interrupción !"},
    {4, "¡Una o más separaciones no tienen línea de corte !"},
    {5, "¡El archivo está en uso !  ¡No se puede procesar ! "},
    {6, "¡Nada seleccionado !"},
    {7, "Este archivo es de solo lectura. ¡Debe guardarlo con otro nombre de archivo !"},
    {8, "¡Ningún polígono seleccionado !"},
    {9, "¡No se encontró la calibración de producción !"},
    {10, "¡Error de medición ! La muestra se ha convertido al último valor válido conocido."},
    {11, "¡Si utiliza el modo de grabado 'cilíndrico' o 'cilíndrico inverso', podrá usar el archivo resultante en filmadoras multihaz !"},
    {12, "No hay ayuda disponible. ¡Es posible que el archivo Help.txt del directorio de datos sea incorrecto !"},
    {13, "No hay cursores predefinidos disponibles. \n¡Es posible que el archivo no exista o que se haya denegado el acceso !"},
    {14, "¡Archivo del portapapeles no válido !"},
    {15, "¡Cierre el archivo del portapapeles e inténtelo de nuevo !"},
    {16, "Se han deseleccionado algunas separaciones. ¡Sus parámetros de trama darían un tamaño de archivo distinto al de la primera separación seleccionada !"},
    {17, "¡Nombre de cliente no válido !"},
    {18, "¡Introduzca un nombre de carta de colores válido !"},
    {19, "¡No se ha encontrado en la carta de colores el color base de algunas separaciones !"},
    {20, "¡Memoria insuficiente para la vista previa !"},
    {21, "¡Introduzca un nombre de curva válido !"},
    {23, "¡Hay demasiados archivos seleccionados para la combinación !\n¡Se ignorará el último archivo seleccionado !"},
    {24, "¡El proceso de relleno no se puede completar por falta de memoria !\n¡Inicie de nuevo el relleno para completar el proceso !"},
    {25, "¡El relieve requiere al menos una separación !\n¡Si hay varias separaciones, solo se utilizará la primera !"},
    {26, "El diseño tiene una o más máscaras. ¡Acople la máscara antes de seleccionar el logotipo libre !"},
    {29, "No se puede guardar un archivo en una unidad de solo lectura.\n¡Elija otra unidad !"},
    {30, "¡La forma es demasiado pequeña para la vista previa !"},
    {31, "¡La carta de colores es de solo lectura !\n¡No se pueden añadir colores !"},
    {32, "¡Uno o más colores ya existen en la carta de colores y no se han podido sobrescribir !"},
    {33, "¡El valor de desplazamiento cambiará debido a las limitaciones del formato de archivo Image7000 !\n¡El formato de archivo Image7000 solo puede guardar valores de desplazamiento que se ajusten exactamente a la resolución Y !"},
    {34, "La variante de color está bloqueada. ¡No se han podido aplicar los cambios !"},
    {35, "¡El archivo ya está abierto !\n¡Utilice arrastrar y soltar para exportar la variante de color !"},
};

}  // namespace

// The span points straight at the table and copies nothing. Both the array and its string literals
// have static storage, so the view stays valid for as long as the program runs.
std::span<const AFX_STRING_RESOURCE> SpanishTexts()
{
    // The length comes from the array type, 32 rows at present, so a row can be added or removed
    // without a count to keep in step.
    return kTexts;
}

}  // namespace warntexts::detail
