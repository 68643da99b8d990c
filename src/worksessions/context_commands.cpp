/*
 * Serves the page's reads and saves of both context forms through two templates, get_form and
 * save_form, which take what differs between the forms from a small traits struct. A read opens
 * the database and hands the id to the form's load. A save runs its checks, writes the form and
 * then reads it back through that same load, so both commands answer in one shape. The exported
 * functions pick the struct, and context_command_rows binds them to their command names.
 */
#include "worksessions/context_commands.h"

#include <string_view>

#include "base/unicode_text.h"
#include "store/inventory_database.h"
#include "worksessions/context_forms.h"
#include "worksessions/context_statuses.h"
#include "worksessions/work_session_guards.h"

namespace halvion {
namespace {

// What tells the two forms apart; the commands are one design over either.
struct TroubleshootingForm {
  using Record = TroubleshootingContextRecord;
  using Request = TroubleshootingContextSaveRequest;
  // These function constants let the templates call the form's own checks and queries by a common
  // name, so the struct must offer the same names as ProvisioningForm.
  static constexpr auto normalize_status = normalize_investigation_status;
  static constexpr auto ensure_type = ensure_troubleshooting_work_session;
  static constexpr auto load = load_troubleshooting_context;
  static constexpr auto upsert = upsert_troubleshooting_context;
  static const std::string& status_of(const Request& request) {
    return request.investigation_status;
  }
  static Record form_of(const Request& request, std::string_view id, std::string status) {
    // The values go in by position, and nearly all are texts, so a swapped pair would still
    // compile and land in the wrong column. The last one stays empty because the upsert does not
    // bind it.
    return {std::string(id),   request.ticket,    request.problem, request.impact,
            request.next_step, std::move(status), {}};
  }
};

struct ProvisioningForm {
  using Record = ProvisioningContextRecord;
  using Request = ProvisioningContextSaveRequest;
  static constexpr auto normalize_status = normalize_provisioning_status;
  static constexpr auto ensure_type = ensure_provisioning_work_session;
  static constexpr auto load = load_provisioning_context;
  static constexpr auto upsert = upsert_provisioning_context;
  static const std::string& status_of(const Request& request) {
    return request.provisioning_status;
  }
  static Record form_of(const Request& request, std::string_view id, std::string status) {
    return {std::string(id),   request.customer,  request.circuit_identifier,
            request.order_reference, request.product, request.bandwidth,
            request.endpoints, request.next_step, std::move(status),
            {}};
  }
};

template <typename Form>
Result<typename Form::Record> get_form(const std::string& work_session_id,
                                       const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // The id goes on untrimmed here because load trims it before its type check.
  return Form::load(connection, work_session_id);
}

template <typename Form>
Result<typename Form::Record> save_form(const typename Form::Request& request,
                                        const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // The type check and the upsert use the id as given, so it is trimmed once here. The view points
  // into the request, which outlives this call.
  const std::string_view id = trim_unicode_whitespace(request.work_session_id);
  // The status is judged before the Work Session is looked at.
  ASSIGN_OR_RETURN(std::string status, Form::normalize_status(Form::status_of(request)));
  // The type comes before writability, so an archived Provisioning id saved as a troubleshooting
  // form is refused for its type, not for being archived.
  RETURN_IF_ERROR(Form::ensure_type(connection, id));
  RETURN_IF_ERROR(work_session_ensure_writable(connection, id));
  // One upsert: it is atomic on its own, so the checks above need no transaction around it.
  RETURN_IF_ERROR(Form::upsert(connection, Form::form_of(request, id, std::move(status))));
  // Reading back is what gives the answer the trimmed texts and the updated_at set by the
  // database, neither of which the request holds.
  return Form::load(connection, id);
}

}  // namespace

Result<TroubleshootingContextRecord> troubleshooting_context_get(const std::string& work_session_id,
                                                                 const ApplicationHandle& app) {
  return get_form<TroubleshootingForm>(work_session_id, app);
}

Result<ProvisioningContextRecord> provisioning_context_get(const std::string& work_session_id,
                                                           const ApplicationHandle& app) {
  return get_form<ProvisioningForm>(work_session_id, app);
}

Result<TroubleshootingContextRecord> troubleshooting_context_save(
    const TroubleshootingContextSaveRequest& request, const ApplicationHandle& app) {
  return save_form<TroubleshootingForm>(request, app);
}

Result<ProvisioningContextRecord> provisioning_context_save(
    const ProvisioningContextSaveRequest& request, const ApplicationHandle& app) {
  return save_form<ProvisioningForm>(request, app);
}

CommandRows context_command_rows() {
  CommandRows rows;
  // The page must send its arguments under exactly these keys, and they are listed in the order of
  // the function's parameters.
  rows.push_back(sync_command("troubleshooting_context_get", troubleshooting_context_get,
                              arg<std::string>("workSessionId"), app_param));
  rows.push_back(sync_command("troubleshooting_context_save", troubleshooting_context_save,
                              arg<TroubleshootingContextSaveRequest>("request"), app_param));
  rows.push_back(sync_command("provisioning_context_get", provisioning_context_get,
                              arg<std::string>("workSessionId"), app_param));
  rows.push_back(sync_command("provisioning_context_save", provisioning_context_save,
                              arg<ProvisioningContextSaveRequest>("request"), app_param));
  return rows;
}

}  // namespace halvion
