// The French warning texts (every id but 22, which stays English).
#include "Basic/APP/WarnTexts/detail/Blocks.h"

namespace warntexts::detail {
namespace {

// With id 22 missing from these 32 rows, Complete scans them all without a match and appends the
// English row, which puts 22 after 35 in the finished block of 33. The number is the only link to
// the English text: a mistyped id would show this text for another warning and bring in the
// English one for the id left out. The line breaks stand in the same rows as in English: 1, 2, 3,
// 13, 23, 24, 25, 29, 31, 33 and 35.
constexpr AFX_STRING_RESOURCE kTexts[] = {
    {1, "Mémoire insuffisante.\nFermez immédiatement d'autres applications ou dessins !"},
    {2, "Mémoire insuffisante.\nLes applications risquent de ralentir !"},
    {3, "Une erreur s'est produite lors de la conversion de chaîne UNICODE !\nL'application va continuer sans interruption !"},
    {4, "Une ou plusieurs séparations n'ont pas de ligne de coupe !"},
    {5, "Fichier en cours d'utilisation !  Traitement impossible ! "},
    {6, "Aucune sélection !"},
    {7, "Ce fichier est en lecture seule. Vous devez l'enregistrer sous un autre nom !"},
    {8, "Aucun polygone sélectionné !"},
    {9, "Calibrage de production introuvable !"},
    {10, "Échec de la mesure ! L'échantillon a été ramené à la dernière valeur valide."},
    {11, "Si vous utilisez le mode de gravure 'cylindrique' ou 'cylindrique inversé', vous pouvez utiliser le fichier obtenu sur des insoleuses multifaisceaux !"},
    {12, "Aucune aide disponible. Le fichier Help.txt du répertoire de données est peut-être incorrect !"},
    {13, "Aucun curseur prédéfini disponible. \nLe fichier n'existe peut-être pas ou l'accès est refusé !"},
    {14, "Fichier du presse-papiers non valide !"},
    {15, "Veuillez fermer le fichier du presse-papiers et réessayer !"},
    {16, "Certaines séparations ont été désélectionnées. Leurs paramètres de trame donneraient une taille de fichier différente de celle de la première séparation sélectionnée !"},
    {17, "Nom de client non valide !"},
    {18, "Veuillez saisir un nom de nuancier valide !"},
    {19, "La couleur de base de certaines séparations est introuvable dans le nuancier !"},
    {20, "Mémoire insuffisante pour l'aperçu !"},
    {21, "Veuillez saisir un nom de courbe valide !"},
    {23, "Trop de fichiers sont sélectionnés pour la combinaison !\nLe dernier fichier sélectionné sera ignoré !"},
    {24, "Le remplissage ne peut pas être terminé, faute de mémoire !\nRelancez le remplissage pour le terminer !"},
    {25, "Le gaufrage nécessite au moins une séparation !\nSi plusieurs séparations sont disponibles, seule la première sera utilisée !"},
    {26, "Le dessin comporte un ou plusieurs masques. Aplatissez le masque avant de sélectionner le logo libre !"},
    {29, "Impossible d'enregistrer un fichier sur un lecteur en lecture seule.\nVeuillez choisir un autre lecteur !"},
    {30, "La forme est trop petite pour l'aperçu !"},
    {31, "Le nuancier est en lecture seule !\nVous ne pouvez pas ajouter de couleurs !"},
    {32, "Une ou plusieurs couleurs existent déjà dans le nuancier et n'ont pas pu être remplacées !"},
    {33, "La valeur de décalage va être modifiée en raison des limites du format de fichier Image7000 !\nLe format de fichier Image7000 ne peut enregistrer que des valeurs de décalage correspondant exactement à la résolution Y !"},
    {34, "La variante de coloris est verrouillée. Aucune modification n'a pu être appliquée !"},
    {35, "Le fichier est déjà ouvert !\nVeuillez utiliser le glisser-déposer pour exporter la variante de coloris !"},
};

}  // namespace

// Reached through its address in the kBlocks row for 0x040C, so the signature must stay that of
// Block::texts: no parameters, a span of constant rows returned. The function has external linkage
// for Registration.cpp to use, while kTexts in the unnamed namespace is private to this source
// file and can share its name with the other tables.
std::span<const AFX_STRING_RESOURCE> FrenchTexts()
{
    // A view of the table, not a copy. Complete copies the rows into its own vector before it
    // appends id 22, so this array stays as it is.
    return kTexts;
}

}  // namespace warntexts::detail
