#include "Station/card7000/IPGCard.h"

CIPGCard::~CIPGCard() = default;
