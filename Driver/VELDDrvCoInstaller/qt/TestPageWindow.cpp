// Template 114, "Test": the tab control with the "Login" tab (dialog 123), replaced by the
// service tabs when the page's logic selects one of them.
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

#include "Driver/VELDDrvCoInstaller/TestPage.h"
#include "Driver/VELDDrvCoInstaller/qt/Controls.h"
#include "platform/ui/qt/ControlIds.h"

namespace velddrvqt::detail {

namespace {

using namespace velddrv;
constexpr int T = kTestTemplate;

QWidget* LoginTab(QWidget* page)
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("dialog%1").arg(kLoginTemplate));
    auto* layout = new QVBoxLayout(tab);
    QGridLayout* grid = nullptr;
    QGroupBox* info = Group(tab, "Hardware information", grid);
    const struct {
        const char* label;
        int id;
    } fields[] = {{"RXA/TQD id:", IDC_INFO_UNIT_ID},       {"Firmware revision:", IDC_INFO_FIRMWARE},
                  {"Device mask:", IDC_INFO_DEVICE_MASK},  {"Serial number:", IDC_INFO_SERIAL},
                  {"Device type:", IDC_INFO_DEVICE_TYPE},  {"IFY id:", IDC_INFO_IFY_ID},
                  {"YKF revision:", IDC_INFO_YKF_REVISION}};
    int row = 0;
    for (const auto& f : fields) {
        QLineEdit* edit = Edit(info, kLoginTemplate, f.id, 80);
        edit->setReadOnly(true);
        grid->addWidget(new QLabel(QString::fromUtf8(f.label), info), row, 0);
        grid->addWidget(edit, row++, 1);
    }
    grid->addWidget(Button(info, kLoginTemplate, IDC_LOGIN_GET, "&Get"), row, 1, Qt::AlignRight);
    layout->addWidget(info);
    layout->addWidget(Button(tab, kLoginTemplate, IDC_LOGIN_QUIT_ERRORS, "&Quit Errors"), 0, Qt::AlignLeft);
    auto* codeRow = new QHBoxLayout;
    auto* codeLabel = new QLabel(QStringLiteral("Enter code:"), tab);
    QLineEdit* code = Edit(tab, kLoginTemplate, IDC_LOGIN_CODE, 32);
    // The service code is never shown.
    code->setEchoMode(QLineEdit::Password);
    codeLabel->setBuddy(code);
    codeRow->addWidget(codeLabel);
    codeRow->addWidget(code, 1);
    codeRow->addWidget(Button(tab, kLoginTemplate, IDC_LOGIN_LOGIN, "&Login"));
    layout->addLayout(codeRow);
    layout->addStretch(1);
    (void)page;
    return tab;
}

// The service tabs (built hidden with the page) in place of "Login", the one named `selected`
// chosen.
void ShowServiceTabs(QTabWidget* tabs, const std::vector<QWidget*>& service, const QString& selected)
{
    if (tabs->count() == static_cast<int>(service.size()))
        return;
    while (tabs->count() > 0) {
        QWidget* old = tabs->widget(0);
        tabs->removeTab(0);
        old->deleteLater();
    }
    for (size_t i = 0; i < service.size(); ++i) {
        const QString caption = QString::fromUtf8(kServiceTabs[i].caption);
        tabs->addTab(service[i], caption);
        if (selected == caption)
            tabs->setCurrentWidget(service[i]);
    }
}

}  // namespace

void BuildTestPage(QDialog* page)
{
    NamePage(page, T);
    page->setWindowTitle(QString::fromUtf8(kTestTitle));
    auto* layout = new QVBoxLayout(page);
    auto* tabs = new QTabWidget(page);
    ui::SetDlgCtrlID(tabs, IDC_TEST_TABS);
    tabs->setObjectName(QStringLiteral("dialog%1_%2").arg(T).arg(IDC_TEST_TABS));
    tabs->addTab(LoginTab(page), QStringLiteral("Login"));
    // The service tabs are made with the page, so that the page's window reaches their controls
    // from the start; they stay hidden until the login shows them.
    std::vector<QWidget*> service;
    for (const ServiceTabInfo& info : kServiceTabs) {
        auto* tab = new QWidget(page);
        tab->hide();
        BuildServiceTab(tab, info.templateId);
        service.push_back(tab);
    }
    // The logic names the selected tab in the control's text.
    QObject::connect(tabs, &QWidget::windowTitleChanged, tabs, [tabs, service](const QString& title) {
        if (title != QStringLiteral("Login"))
            ShowServiceTabs(tabs, service, title);
    });
    layout->addWidget(tabs);
}

}  // namespace velddrvqt::detail
