#pragma once

#include <QString>

#include <vector>

namespace kalvo {

// What the login reads and checks in the store database, over the central data module; the
// login screen only gathers the choices and shows the outcome.

// One choice of a login list: the code it carries and the text it shows.
struct TOpcaoAcesso {
    int Codigo = 0;
    QString Texto;
};

// The companies by trade name and the active users, read in one transaction. Codes and logins
// only: the passwords stay in the database until a login is checked. Empty without the module.
struct TListasAcesso {
    std::vector<TOpcaoAcesso> Empresas;
    std::vector<TOpcaoAcesso> Usuarios;
};
TListasAcesso LerListasAcesso();

// The brand panel's texts from the settings row, trimmed: the subtitle (the title when it is
// blank), the contact and the phone as stored. Throws when the row cannot be read.
struct TFrasesAcesso {
    QString Frase;
    QString Autor;
    QString Fone;
};
TFrasesAcesso LerFrasesAcesso();

// The one user-password check (the login and the supervisor authorisation): the typed password
// scrambled as it is, or, unless the user's SENHA_CASO is "S", scrambled in upper case, must
// equal the stored one. Throws when the installation has no scrambler key.
bool ConferirSenhaUsuario(int aCodigo, const QString& aSenhaGravada, const QString& aSenhaDigitada);

// The screen a user must be allowed to see to work the register.
QString TelaDoCaixa();

// The registries whose "include" right frees registering from other screens: their forms, as
// the screens' rights name them (TELAS.GRUPO).
QString TelaDoCadastroDeProduto();
QString TelaDoCadastroDePessoa();

enum TResultadoAcesso {
    raEntra,          // password right and allowed on the register
    raSemUsuario,     // no user chosen
    raNaoEncontrado,  // no active user with that code
    raSenhaIncorreta,
    raNaoECaixa,      // the password is right but the register screen is not allowed
};

struct TConferenciaAcesso {
    TResultadoAcesso Resultado = raSemUsuario;
    int Codigo = 0;
    QString Login;
    bool Supervisor = false;
    bool LiberaProduto = false; // may register products
    bool LiberaPessoa = false;  // may register people
};

// A login attempt for the user of that code (as the list carries it: two users may share a
// login) with the typed password. Throws when the program has no data module.
TConferenciaAcesso ConferirAcesso(int aCodigo, const QString& aSenhaDigitada);

// Reopens the module's company dataset and stands it on that company.
void PosicionarEmpresaDoAcesso(int aEmpresa);

// Whether the module's terminal dataset, reopened for that computer name, finds its row.
bool ComputadorCadastrado(const QString& aNome);

} // namespace kalvo
