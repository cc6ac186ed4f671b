#pragma once

#include <QTranslator>

#include <memory>
#include <string>

namespace tolvane {

// Qt's own texts (the standard buttons, the folder and colour choosers) in the window's language.
// English needs no translator; a language whose translations are not installed stays in English.
class QtTranslations {
  public:
    ~QtTranslations();
    void use(const std::string& lang);

  private:
    std::unique_ptr<QTranslator> installed_;
};

}  // namespace tolvane
