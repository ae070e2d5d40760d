// A port that does not say which folder implements it.
#pragma once
