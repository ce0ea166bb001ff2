// MathKit's repeat and drop arithmetic (declarations are added with that part of the library).
#pragma once
