// Shell folders.
#pragma once
