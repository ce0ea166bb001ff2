#include "Station/card7000/NRVCard.h"

CNRVCard::~CNRVCard() = default;
